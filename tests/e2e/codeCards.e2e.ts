import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';

// Code cards, diagrams and pictures of the editor through `ostrel serve`, on real files of a workspace.

let scratch: string;
let workspace: string;
let backend: Backend;

const CODE_DOC = [
  '# Code',
  '',
  '```javascript',
  'const total = sum(1, 2);',
  'return total;',
  '```',
  '',
  'Between.',
  '',
  '```python',
  'def greet(name):',
  '    return "hi " + name',
  '```',
  '',
  '```javascript',
  'let other = "x";',
  '```',
  '',
  'End.',
  '',
].join('\n');

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-cards-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  writeFileSync(path.join(workspace, 'code.md'), CODE_DOC);
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const treeItem = (page: Page, name: string) => page.getByRole('treeitem', { name, exact: true });
const line = (page: Page, text: string) => page.locator('.cm-line', { hasText: text });
const cards = (page: Page) => page.locator('.cm-content .cm-codeblock-widget');

/** Opens the workspace and one of its files; collects the page's policy violations. */
async function openFile(page: Page, name: string, lastText: string): Promise<string[]> {
  const violations: string[] = [];
  await page.exposeFunction('reportViolation', (text: string) => violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      (window as unknown as { reportViolation: (text: string) => void }).reportViolation(`${event.violatedDirective} ${event.blockedURI} ${event.sourceFile}:${event.lineNumber} ${event.sample}`);
    });
  });
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await treeItem(page, name).click();
  await expect(line(page, lastText)).toBeVisible();
  return violations;
}

/** The client point of the `index`-th character of `text` inside `locator`. */
async function characterPoint(locator: Locator, text: string, index: number) {
  return locator.evaluate(
    (element, [wanted, at]) => {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      let offset = 0;
      let all = '';
      const nodes: Text[] = [];
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        nodes.push(node as Text);
        all += (node as Text).data;
      }
      const target = all.indexOf(wanted as string) + (at as number);
      for (const node of nodes) {
        if (target < offset + node.length) {
          const range = document.createRange();
          range.setStart(node, target - offset);
          range.setEnd(node, target - offset + 1);
          const rect = range.getBoundingClientRect();
          return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
        }
        offset += node.length;
      }
      throw new Error(`"${wanted as string}" not found`);
    },
    [text, index] as const,
  );
}

test.describe('code cards', () => {
  test('blocks of two languages are all highlighted once their languages load', async ({ page }) => {
    await openFile(page, 'code.md', 'End.');
    await expect(cards(page)).toHaveCount(3);
    await expect(cards(page).nth(0).locator('.cm-codeblock-lang')).toHaveText('javascript');
    await expect(cards(page).nth(1).locator('.cm-codeblock-lang')).toHaveText('python');
    for (const index of [0, 1, 2]) await expect(cards(page).nth(index).locator('.tok-keyword').first()).toBeVisible();
    await expect(cards(page).nth(1).locator('.tok-keyword', { hasText: 'def' })).toBeVisible();
    await expect(cards(page).nth(2).locator('.tok-string')).toHaveText('"x"');
  });

  test('a click on a character opens the source with the caret there; a drag opens it with the selection', async ({ page }) => {
    await openFile(page, 'code.md', 'End.');
    const code = cards(page).nth(0).locator('.cm-codeblock-code');
    await expect(code.locator('.tok-keyword').first()).toBeVisible();
    const point = await characterPoint(code, 'total', 0);
    await page.mouse.click(point.x, point.y);
    await expect(page.locator('.cm-line.cm-codeblock-source-body-first')).toBeVisible();
    await expect(cards(page)).toHaveCount(2);
    await page.keyboard.type('X');
    await expect(line(page, 'const Xtotal')).toBeVisible();

    // The second card: a drag across "greet" keeps the card until the release, then shows the selection.
    await line(page, 'Between.').click();
    await expect(cards(page)).toHaveCount(3);
    const python = cards(page).nth(1).locator('.cm-codeblock-code');
    await expect(python.locator('.tok-keyword').first()).toBeVisible();
    const start = await characterPoint(python, 'greet', 0);
    const end = await characterPoint(python, 'greet', 4);
    await page.mouse.move(start.x - 3, start.y);
    await page.mouse.down();
    await page.mouse.move(end.x, end.y, { steps: 6 });
    await page.mouse.move(end.x + 3, end.y, { steps: 2 });
    await expect(cards(page)).toHaveCount(3);
    await page.mouse.up();
    await expect(line(page, 'def greet(name):')).toHaveClass(/cm-codeblock-source-body-first/);
    await page.keyboard.type('hello');
    await expect(line(page, 'def hello(name):')).toBeVisible();
  });

  test('a marker over code is painted on its characters and shows its note under the pointer', async ({ page }) => {
    const text = `---\nid: doc_00000000c0de\n---\n${CODE_DOC}`;
    writeFileSync(path.join(workspace, 'marked.md'), text);
    // Marker ranges count in the text below the front matter, as the editor shows it.
    const from = CODE_DOC.indexOf('total = sum');
    const marker = {
      id: 'marker_code1',
      documentId: 'doc_00000000c0de',
      source: { type: 'user' },
      semantics: 'annotation',
      target: { type: 'range', from, to: from + 5 },
      color: '#3b82f6',
      comment: 'Check this total',
    };
    await page.addInitScript((value) => localStorage.setItem('ostrel-markers-v2', value), JSON.stringify({ state: { markers: { [marker.id]: marker } }, version: 1 }));
    await openFile(page, 'marked.md', 'End.');
    const painted = cards(page).nth(0).locator('.cm-codeblock-marker.cm-codeblock-marker-annotation');
    await expect(painted).toHaveCount(1);
    await expect(painted).toHaveAttribute('data-marker-ids', 'marker_code1');
    const word = await characterPoint(cards(page).nth(0).locator('.cm-codeblock-code'), 'total', 2);
    const box = (await painted.boundingBox())!;
    expect(word.x).toBeGreaterThan(box.x);
    expect(word.x).toBeLessThan(box.x + box.width);
    await page.mouse.move(word.x, word.y);
    await expect(page.locator('.cm-editor-popup-code-marker-tooltip')).toContainText('Check this total');
    await page.mouse.move(word.x, word.y + 200);
    await expect(page.locator('.cm-editor-popup-code-marker-tooltip')).toHaveCount(0);
  });

  test('a card moved by typing above it is not drawn again and a press still lands on its character', async ({ page }) => {
    await openFile(page, 'code.md', 'End.');
    const code = cards(page).nth(0).locator('.cm-codeblock-code');
    await expect(code.locator('.tok-keyword').first()).toBeVisible();
    await code.evaluate((element) => element.setAttribute('data-drawn-before', 'yes'));
    await page.locator('.cm-content .cm-line').first().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more');
    await page.keyboard.press('Enter');
    await page.keyboard.type('A new line above the cards.');
    await expect(line(page, 'A new line above the cards.')).toBeVisible();
    await expect(cards(page)).toHaveCount(3);
    await expect(code).toHaveAttribute('data-drawn-before', 'yes');
    const point = await characterPoint(code, 'total', 0);
    await page.mouse.click(point.x, point.y);
    await expect(page.locator('.cm-line.cm-codeblock-source-body-first')).toBeVisible();
    await page.keyboard.type('X');
    await expect(line(page, 'const Xtotal')).toBeVisible();
  });

  test('Copy writes the code to the clipboard and says so', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await openFile(page, 'code.md', 'End.');
    const copy = cards(page).nth(2).getByRole('button', { name: 'Copy' });
    await copy.click();
    await expect(cards(page).nth(2).getByRole('button', { name: 'Copied!' })).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('let other = "x";');
    await expect(cards(page)).toHaveCount(3);
  });
});

const DIAGRAM_DOC = [
  '# Diagrams',
  '',
  '```mermaid',
  'flowchart TD',
  '  A[Start] --> B{Choice}',
  '  B -->|Yes| C[Done]',
  '```',
  '',
  '```mermaid',
  'flowchart TD',
  '  A[Start] --> --> -->',
  '```',
  '',
  'Last.',
  '',
].join('\n');

const HOSTILE_DOC = [
  '# Hostile',
  '',
  '```mermaid',
  'flowchart TD',
  '  A["<img src=x onerror=\'window.ostrelPwned=1\'>"] --> B["<script>window.ostrelPwned=2</script>"]',
  '  click A call ostrelPwned()',
  '  C["<a href=\'javascript:window.ostrelPwned=3\'>link</a>"]',
  '```',
  '',
  'Last.',
  '',
].join('\n');

test.describe('diagrams', () => {
  test.beforeEach(() => {
    writeFileSync(path.join(workspace, 'diagrams.md'), DIAGRAM_DOC);
    writeFileSync(path.join(workspace, 'hostile.md'), HOSTILE_DOC);
  });

  test('a flowchart renders, a broken one shows its error, dark mode redraws, and the policy is kept', async ({ page }) => {
    await page.emulateMedia({ colorScheme: 'light' });
    const violations = await openFile(page, 'diagrams.md', 'Last.');
    const diagrams = page.locator('.cm-content .cm-codeblock-diagram');
    await expect(diagrams).toHaveCount(2);
    const flowchart = diagrams.nth(0);
    await expect(flowchart.locator('svg')).toBeVisible();
    await expect(flowchart.locator('svg')).toContainText('Choice');
    await expect(flowchart).not.toHaveClass(/cm-codeblock-diagram-loading/);
    const broken = diagrams.nth(1);
    await expect(broken.locator('.cm-codeblock-diagram-error')).toBeVisible();
    await expect(broken.locator('.cm-codeblock-diagram-error')).not.toHaveText('');
    await expect(broken.locator('.cm-codeblock-code')).toContainText('A[Start] --> --> -->');
    await expect(broken.locator('svg')).toHaveCount(0);

    const lightSvg = await flowchart.locator('svg').innerHTML();
    await page.emulateMedia({ colorScheme: 'dark' });
    await expect.poll(() => flowchart.locator('svg').innerHTML()).not.toBe(lightSvg);
    expect(await flowchart.locator('svg').innerHTML()).toContain('#2a2a2a');
    // The redraw left no temporary render elements behind.
    await expect(page.locator('body > [id^="dcm-mermaid-"]')).toHaveCount(0);
    expect(violations).toEqual([]);
  });

  test('a diagram moved by typing above it keeps its drawing and a double press opens its own source', async ({ page }) => {
    await openFile(page, 'diagrams.md', 'Last.');
    const flowchart = page.locator('.cm-content .cm-codeblock-diagram').nth(0);
    await expect(flowchart.locator('svg')).toBeVisible();
    await flowchart.locator('svg').evaluate((element) => element.setAttribute('data-drawn-before', 'yes'));
    await page.locator('.cm-content .cm-line').first().click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Words typed above the diagrams.');
    await expect(line(page, 'Words typed above the diagrams.')).toBeVisible();
    await expect(flowchart.locator('svg')).toHaveAttribute('data-drawn-before', 'yes');
    // One press parks the caret after the block; typing there lands on the line below it.
    await flowchart.click();
    await page.keyboard.type('After it');
    await expect(page.locator('.cm-line', { hasText: /^After it$/ })).toBeVisible();
    // A double press puts the caret at the start of the diagram's first line.
    await flowchart.dblclick();
    await expect(line(page, 'A[Start] --> B{Choice}')).toBeVisible();
    await expect(page.locator('.cm-content .cm-codeblock-diagram')).toHaveCount(1);
    await page.keyboard.type('Z');
    await expect(line(page, 'Zflowchart TD')).toBeVisible();
  });

  test('a diagram whose labels carry script or event handlers runs nothing', async ({ page }) => {
    await openFile(page, 'hostile.md', 'Last.');
    await page.evaluate(() => {
      (window as unknown as { ostrelPwned: () => void }).ostrelPwned = () => {
        (window as unknown as { ostrelCalled: boolean }).ostrelCalled = true;
      };
    });
    const hostile = page.locator('.cm-content .cm-codeblock-diagram').nth(0);
    await expect(hostile.locator('svg, .cm-codeblock-diagram-error').first()).toBeVisible();
    await expect(hostile).not.toHaveClass(/cm-codeblock-diagram-loading/);
    await hostile.locator('svg .node').first().click({ force: true }).catch(() => undefined);
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => typeof (window as unknown as { ostrelPwned?: unknown }).ostrelPwned)).toBe('function');
    expect(await page.evaluate(() => (window as unknown as { ostrelCalled?: boolean }).ostrelCalled)).toBeUndefined();
    const dangerous = '.cm-codeblock-diagram [onerror], .cm-codeblock-diagram [onclick], .cm-codeblock-diagram script, .cm-codeblock-diagram [href^="javascript"]';
    expect(await page.evaluate((selector) => document.querySelectorAll(selector).length, dangerous)).toBe(0);
  });
});

// A 4 × 2 PNG picture.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAEklEQVR4nGP4z8DwHxkzoAsAAA8hD/EEN8afAAAAAElFTkSuQmCC', 'base64');

/** Pastes a PNG file into the focused editor, as the clipboard would. */
async function pastePicture(page: Page) {
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'clip.png', { type: 'image/png' }));
    document.querySelector('.cm-content')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [...PNG]);
}

test.describe('pictures', () => {
  test.beforeEach(() => {
    mkdirSync(path.join(workspace, 'pics'), { recursive: true });
    writeFileSync(path.join(workspace, 'pics', 'cat.png'), PNG);
    writeFileSync(path.join(scratch, 'outside.png'), PNG);
    writeFileSync(path.join(workspace, 'pictures.md'), '# Pictures\n\n![A cat|120](pics/cat.png)\n\n![Escape](../outside.png)\n\nClosing words.\n');
  });

  test('a picture shows at its width and one outside the root shows the chip', async ({ page }) => {
    await openFile(page, 'pictures.md', 'Closing words.');
    const picture = page.locator('.cm-content img.cm-editor-image');
    await expect(picture).toHaveAttribute('alt', 'A cat');
    await expect.poll(() => picture.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth)).toBe(4);
    expect((await picture.boundingBox())!.width).toBeCloseTo(120, 0);
    const chip = page.locator('.cm-content .cm-editor-image-error');
    await expect(chip).toHaveText('Escape');
    await expect(chip).toHaveAttribute('title', 'Image path is outside the workspace');

    // One press keeps the picture and moves the caret on; a double press shows its Markdown.
    await picture.click();
    await expect(picture).toBeVisible();
    await picture.dblclick();
    await expect(line(page, '![A cat|120](pics/cat.png)')).toBeVisible();
  });

  test('a picture moved by typing above it is not drawn again and a double press shows its own Markdown', async ({ page }) => {
    await openFile(page, 'pictures.md', 'Closing words.');
    const picture = page.locator('.cm-content img.cm-editor-image');
    await expect.poll(() => picture.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth)).toBe(4);
    await picture.evaluate((element) => element.setAttribute('data-drawn-before', 'yes'));
    await page.locator('.cm-content .cm-line').first().click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Words above the picture.');
    await expect(line(page, 'Words above the picture.')).toBeVisible();
    await expect(picture).toHaveAttribute('data-drawn-before', 'yes');
    await picture.dblclick();
    await page.keyboard.type('Q');
    await expect(line(page, 'Q![A cat|120](pics/cat.png)')).toBeVisible();
  });

  test('the editor of the document takes the images of an "ostrel:insert-images" event', async ({ page }) => {
    await openFile(page, 'pictures.md', 'Closing words.');
    await line(page, 'Closing words.').click();
    const ask = (hostPath: string) =>
      page.evaluate((host) => {
        const event = new CustomEvent('ostrel:insert-images', { detail: { srcs: ['pics/cat.png'], hostPath: host, handled: false } });
        window.dispatchEvent(event);
        return event.detail.handled as boolean;
      }, hostPath);
    expect(await ask(path.join(workspace, 'other.md'))).toBe(false);
    expect(await ask(path.join(workspace, 'pictures.md'))).toBe(true);
    await expect(page.locator('.cm-content img.cm-editor-image')).toHaveCount(2);
  });

  test('a pasted picture lands under assets with its line in the text; a paste into a draft warns and writes nothing', async ({ page }) => {
    await openFile(page, 'pictures.md', 'Closing words.');
    await line(page, 'Closing words.').click();
    await page.keyboard.press('End');
    await pastePicture(page);
    // The caret lands after the inserted line, so its picture shows; a double press shows its Markdown.
    await expect(page.locator('.cm-content img.cm-editor-image')).toHaveCount(2);
    const saved = readdirSync(path.join(workspace, 'assets'));
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatch(/^pasted-\d{8}-\d{6}\.png$/);
    expect(readFileSync(path.join(workspace, 'assets', saved[0]!)).equals(PNG)).toBe(true);
    await page.locator('.cm-content img.cm-editor-image').nth(1).dblclick();
    await expect(line(page, `![](assets/${saved[0]!})`)).toBeVisible();

    await page.keyboard.press('Control+N');
    await expect(page.locator('.cm-content')).toBeFocused();
    await pastePicture(page);
    await expect(page.getByText('Save the document first, then paste the image again.')).toBeVisible();
    await expect(page.locator('.cm-content')).not.toContainText('pasted-');
    expect(readdirSync(path.join(workspace, 'assets'))).toHaveLength(1);
  });
});
