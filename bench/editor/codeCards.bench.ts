import { expect, test, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { editorScript } from './editorBundle';
import { makeFolders, removeFolders, startBackend } from '../../tests/e2e/backend';
import { summary } from '../frameTimes';

// Frame times while scrolling a document of a few hundred code blocks (some of them diagrams) and a
// hundred pictures: each scroll step to the next painted frame, in the program's editor (cards,
// diagrams, pictures) and in CodeMirror 6 alone on the same text. Prints the median and the 95th
// percentile of each and their ratio; nothing is asserted about them.

const CODE_BLOCKS = 300;
const DIAGRAM_EVERY = 10;
const PICTURES = 100;
const PICTURE_FILES = 10;
const SCROLL_STEPS = 200;
const STEP_PX = 240;

// A 4 × 2 PNG picture.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAEklEQVR4nGP4z8DwHxkzoAsAAA8hD/EEN8afAAAAAElFTkSuQmCC', 'base64');

function benchDocument(): string {
  let text = '# Cards\n\n';
  for (let n = 1; n <= CODE_BLOCKS; n += 1) {
    text += `## Block ${n}\n\nA paragraph before block ${n}, long enough to wrap in the text column of the editor.\n\n`;
    if (n % DIAGRAM_EVERY === 0) {
      text += '```mermaid\nflowchart TD\n' + `  A${n}[Start ${n}] --> B${n}{Check}\n  B${n} -->|Yes| C${n}[Done]\n` + '```\n\n';
    } else {
      const language = n % 2 === 0 ? 'ts' : 'python';
      text +=
        language === 'ts'
          ? '```ts\n' + `function step${n}(value: number): number {\n  const doubled = value * 2;\n  return doubled + ${n};\n}\n` + '```\n\n'
          : '```python\n' + `def step${n}(value):\n    doubled = value * 2\n    return doubled + ${n}\n` + '```\n\n';
    }
    if (n <= PICTURES) text += `![Picture ${n}|160](pics/p${n % PICTURE_FILES}.png)\n\n`;
  }
  return `${text}The end.\n`;
}

/** Scrolls the editor's scroller in steps inside the page, timing each step to the next painted frame. */
function scrollFrameTimes(page: Page): Promise<number[]> {
  return page.evaluate(
    async ([steps, stepPx]) => {
      const scroller = document.querySelector('.cm-scroller') as HTMLElement;
      const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
      const times: number[] = [];
      await frame();
      for (let index = 0; index < steps; index += 1) {
        const started = performance.now();
        scroller.scrollTop += stepPx;
        // The frame that paints the scroll, then the one after it, once layout settled.
        await frame();
        times.push((await frame()) - started);
      }
      return times;
    },
    [SCROLL_STEPS, STEP_PX] as const,
  );
}

test('scrolling code cards, diagrams and pictures beside CodeMirror 6 alone', async ({ browser }) => {
  test.setTimeout(300_000);
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-cards-'));
  const workspace = path.join(scratch, 'workspace');
  mkdirSync(path.join(workspace, 'pics'), { recursive: true });
  for (let n = 0; n < PICTURE_FILES; n += 1) writeFileSync(path.join(workspace, 'pics', `p${n}.png`), PNG);
  const text = benchDocument();
  writeFileSync(path.join(workspace, 'cards.md'), text);
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  const backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(await backend.pageAddress());
    await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
    await page.getByRole('treeitem', { name: 'cards.md', exact: true }).click();
    await expect(page.locator('.cm-content .cm-codeblock-widget').first()).toBeVisible();
    await page.locator('.cm-line', { hasText: 'Cards' }).first().click();
    const ostrel = await scrollFrameTimes(page);
    await context.close();

    const bareContext = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const bare = await bareContext.newPage();
    await bare.setContent('<!doctype html><html><body style="margin:0"><div id="host" style="height:800px;display:flex"></div></body></html>');
    await bare.addStyleTag({ content: '#host .cm-editor { flex: 1; height: 800px; } #host .cm-content { max-width: 760px; margin: 0 auto; }' });
    await bare.addScriptTag({ content: await editorScript('bareEditor') });
    await bare.evaluate((doc) => window.startBareEditor(doc), text);
    await expect(bare.locator('.cm-content')).toContainText('Cards');
    const plain = await scrollFrameTimes(bare);
    await bareContext.close();

    const median = (times: readonly number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)]!;
    const p95 = (times: readonly number[]) => [...times].sort((a, b) => a - b)[Math.min(times.length - 1, Math.floor(times.length * 0.95))]!;
    const label = `${CODE_BLOCKS} code blocks (${CODE_BLOCKS / DIAGRAM_EVERY} diagrams), ${PICTURES} pictures`;
    console.log(summary(`scrolling, ${label}, Ostrel editor`, ostrel, 'steps'));
    console.log(summary(`scrolling, ${label}, CodeMirror 6 alone`, plain, 'steps'));
    console.log(`ratio Ostrel / CodeMirror 6 alone: median ${(median(ostrel) / median(plain)).toFixed(2)}, p95 ${(p95(ostrel) / p95(plain)).toFixed(2)}`);
  } finally {
    await backend.stop();
    removeFolders(backend.folders);
    rmSync(scratch, { recursive: true, force: true });
  }
});
