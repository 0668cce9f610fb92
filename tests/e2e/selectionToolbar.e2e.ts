import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, sharedFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { holdCalls } from './heldCalls';
import { pageAddress } from './pageAddress';
import { installTinyModel, TINY_ENDING_ANSWER } from './tinyModel';

// The selection toolbar and the editor's dialogs on a Markdown file: when the toolbar shows, the
// highlight button, a toolbar recipe on the tiny local model, and the link and go-to-line dialogs.

const TEXT = '---\nid: doc_0123456789f1\n---\nThe rent is due and the rent is late.\n\n```\nlet code = 1;\n```\n\nLast line.\n';

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-toolbar-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Text formatting' });

async function openFile(page: Page, address: string, folders: BackendFolders, text = TEXT) {
  const file = path.join(folder, 'lease.md');
  writeFileSync(file, text);
  await page.goto(address);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(folders, [file]);
  const content = page.locator('.cm-content');
  await expect(content).toContainText('The rent is due');
  return { file, content };
}

/** The middle of the `occurrence`-th (from 1) appearance of `word` in the editor's text, on screen. */
async function wordPoint(page: Page, word: string, occurrence = 1): Promise<{ x: number; y: number }> {
  return page.locator('.cm-content').evaluate(
    (content, [needle, nth]) => {
      const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
      let seen = 0;
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        const text = node.textContent ?? '';
        for (let at = text.indexOf(needle as string); at !== -1; at = text.indexOf(needle as string, at + 1)) {
          seen += 1;
          if (seen !== nth) continue;
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + (needle as string).length);
          const box = range.getBoundingClientRect();
          return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        }
      }
      throw new Error(`"${needle}" #${nth} is not on screen`);
    },
    [word, occurrence] as const,
  );
}

/** Presses on the line's text a little right of its start and drags, without releasing the button. */
async function dragAcross(page: Page, line: Locator) {
  const box = (await line.boundingBox())!;
  await page.mouse.move(box.x + 4, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 90, box.y + box.height / 2, { steps: 6 });
  await expect.poll(() => page.evaluate(() => document.getSelection()?.toString() ?? '')).not.toBe('');
}

/** Drags across the code of a code card: the card stays and the selection is drawn over its characters. */
async function dragAcrossCard(page: Page, code: Locator) {
  const box = (await code.boundingBox())!;
  await page.mouse.move(box.x + 4, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 90, box.y + box.height / 2, { steps: 6 });
  await expect(page.locator('.cm-ostrelSelectionWidgetLayer .cm-ostrelSelection')).toHaveCount(1);
}

test('the toolbar shows only once the mouse is released, and has no formatting inside code', async ({ page }) => {
  const { content } = await openFile(page, await pageAddress(), sharedFolders());

  await dragAcross(page, content.locator('.cm-line', { hasText: 'The rent is due' }));
  await expect(toolbar(page)).toBeHidden();
  await page.mouse.up();
  await expect(toolbar(page)).toBeVisible();
  await expect(toolbar(page).getByRole('button', { name: 'Bold', exact: true })).toHaveAttribute('title', 'Bold (Ctrl+B)');
  await expect(toolbar(page).getByRole('button', { name: 'Insert link' })).toHaveAttribute('title', 'Link (Ctrl+Shift+K)');
  await page.keyboard.press('Escape');
  await expect(toolbar(page)).toBeHidden();

  await dragAcrossCard(page, content.locator('.cm-codeblock-code', { hasText: 'let code' }));
  await page.mouse.up();
  await expect(toolbar(page).getByRole('button', { name: 'AI rewrite selection' })).toBeVisible();
  await expect(toolbar(page).getByRole('button', { name: 'Bold', exact: true })).toHaveCount(0);
  await expect(toolbar(page).getByRole('button', { name: 'Insert link' })).toHaveCount(0);
  await expect(toolbar(page).getByRole('button', { name: 'Highlight with Yellow' })).toBeVisible();
});

test('the highlight button annotates the selected occurrence, and again takes it away', async ({ page }) => {
  const { content } = await openFile(page, await pageAddress(), sharedFolders());
  const second = await wordPoint(page, 'rent', 2);
  const marks = content.locator('.cm-marker-annotation');

  await page.mouse.dblclick(second.x, second.y);
  await toolbar(page).getByRole('button', { name: 'Highlight with Yellow' }).click();
  await expect(marks).toHaveText(['rent']);
  const box = (await marks.boundingBox())!;
  expect(Math.abs(box.x + box.width / 2 - second.x)).toBeLessThan(2);

  await page.mouse.dblclick(second.x, second.y);
  await toolbar(page).getByRole('button', { name: 'Highlight with Yellow' }).click();
  await expect(marks).toHaveCount(0);

  // Another colour from the popover is remembered for the swatch.
  const first = await wordPoint(page, 'rent', 1);
  await page.mouse.dblclick(first.x, first.y);
  await toolbar(page).getByRole('button', { name: 'Highlight with Yellow' }).hover();
  await page.getByRole('listbox', { name: 'Annotation colors' }).getByRole('option', { name: 'Blue' }).click();
  await expect(marks).toHaveText(['rent']);
  await page.mouse.dblclick(second.x, second.y);
  await expect(toolbar(page).getByRole('button', { name: 'Highlight with Blue' })).toBeVisible();
});

test('the link dialog turns the selection into a link, and go to line moves the caret', async ({ page }) => {
  const { file, content } = await openFile(page, await pageAddress(), sharedFolders());
  const due = await wordPoint(page, 'due');
  await page.mouse.dblclick(due.x, due.y);
  const dialog = page.getByRole('dialog', { name: 'Insert Link' });
  await page.keyboard.press('Control+Shift+K');
  await expect(dialog).toContainText('Text: due');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
  await expect(content).toBeFocused();

  await page.mouse.dblclick(due.x, due.y);
  await toolbar(page).getByRole('button', { name: 'Insert link' }).click();
  await expect(dialog).toContainText('Text: due');
  const url = dialog.getByRole('textbox', { name: 'URL' });
  await expect(url).toBeFocused();
  await expect(url).toHaveValue('https://');
  await url.fill('   ');
  await expect(dialog.getByRole('button', { name: 'Insert Link' })).toBeDisabled();
  await url.fill(' https://example.org ');
  await url.press('Enter');
  await expect(dialog).toBeHidden();
  await expect(content).toBeFocused();
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('The rent is [due](https://example.org) and');

  await page.keyboard.press('Control+G');
  const goTo = page.getByRole('dialog', { name: 'Go to Line' });
  const line = goTo.getByRole('spinbutton');
  await expect(line).toHaveAttribute('placeholder', /^Go to line \(1–\d+\)$/);
  await line.fill('0');
  await line.press('Enter');
  await expect(goTo).toBeHidden();
  await expect(page.getByText('Ln 1 Col 1')).toBeVisible();
  await page.keyboard.press('Control+G');
  await line.fill('999');
  await line.press('Enter');
  await page.keyboard.type('Added.');
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toMatch(/Last line\.\nAdded\.$/);
});

test.describe('a toolbar recipe on the tiny local model', () => {
  let folders: BackendFolders;
  let backend: Backend | undefined;

  test.beforeEach(() => {
    folders = makeFolders();
  });

  test.afterEach(async () => {
    await backend?.stop();
    backend = undefined;
    removeFolders(folders);
  });

  test('keeps the selection pulsing while it runs and stages its result', async ({ page }) => {
    test.setTimeout(150_000);
    mkdirSync(path.join(folders.dataDir, 'ostrels'), { recursive: true });
    writeFileSync(
      path.join(folders.dataDir, 'ostrels', 'short-fix.yaml'),
      'id: short-fix\nname: Short Fix\ndescription: Rewrites the text\noutput:\n  type: text\nparams:\n  max_tokens: 16\ntemplate: |\n  Rewrite this text:\n  {{content}}\n',
    );
    backend = await startBackend(folders);
    // A selection's rewrite is staged only when the answer is whole, so the model must end it.
    installTinyModel(folders, { id: 'tiny-chat', role: 'chat', contextLength: 4096, endsAnswers: true });
    await invokeCommand(backend, 'set_setting', { key: 'local_chat_model', value: 'tiny-chat' });
    await invokeCommand(backend, 'update_ostrels_ui_placement', { placement: 'selection_toolbar', settings: { enabled: true, items: ['short-fix'] } });
    const { content } = await openFile(page, await backend.pageAddress(), folders);
    // The run's model call waits until the busy toolbar was seen.
    const releaseChat = await holdCalls(page, 'chat');

    const late = await wordPoint(page, 'late');
    await page.mouse.dblclick(late.x, late.y);
    await toolbar(page).getByRole('button', { name: 'Run Short Fix' }).click();
    await expect(page.locator('.cm-ostrelSelection--loading')).toHaveCount(1);
    // Asked again while it runs, the toolbar shows the recipe busy.
    await page.mouse.dblclick(late.x, late.y);
    await expect(toolbar(page).getByRole('button', { name: 'Run Short Fix' })).toHaveAttribute('aria-busy', 'true');
    releaseChat();

    await expect(page.getByTestId('staged-edits-bar')).toBeVisible({ timeout: 120_000 });
    await expect(page.locator('.cm-ostrelSelection--loading')).toHaveCount(0);
    await expect(content).toContainText(`late${TINY_ENDING_ANSWER}`);
  });
});
