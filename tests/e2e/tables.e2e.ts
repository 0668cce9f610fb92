import { expect, test, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';
import { installTinyModel, TINY_ENDING_ANSWER } from './tinyModel';

// Tables as grids, the editor's right-click menu and the insert menu, through `ostrel serve` on
// real files of a workspace.

let scratch: string;
let workspace: string;
let backend: Backend;

const TABLE_DOC = ['# Prices', '', '| Item | Price |', '|---|---:|', '| pear | 10 |', '| apple | 9 |', '| fig |  |', '| plum | 1,5 |', '', 'After the table.', ''].join('\n');

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-tables-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  writeFileSync(path.join(workspace, 'prices.md'), TABLE_DOC);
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
const cell = (page: Page, row: string, col: number) => page.locator(`.cm-table-widget [data-cell-row="${row}"][data-cell-col="${col}"]`);
// Saving adds front matter to a file without it; the body is what the tests compare.
const saved = (name: string) => readFileSync(path.join(workspace, name), 'utf8').replace(/^---\n[\s\S]*?\n---\n\n?/, '');

async function openFile(page: Page, name: string, lastText: string): Promise<void> {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await treeItem(page, name).click();
  await expect(line(page, lastText)).toBeVisible();
}

async function save(page: Page, name: string, expected: string): Promise<void> {
  await page.keyboard.press('Control+S');
  await expect.poll(() => saved(name)).toBe(expected);
}

test('typing and moving across cells changes the saved file only in those cells', async ({ page }) => {
  await openFile(page, 'prices.md', 'After the table.');
  await expect(page.locator('.cm-table-widget[role="grid"]')).toHaveCount(1);
  await expect(cell(page, '0', 0)).toHaveText('pear');
  await cell(page, '0', 0).click();
  await page.keyboard.press('End');
  await page.keyboard.type('s | x');
  await page.keyboard.press('Tab');
  await page.keyboard.type('12');
  await page.keyboard.press('Enter');
  await page.keyboard.type('8');
  await expect(cell(page, '0', 0)).toHaveText('pears | x');
  await save(page, 'prices.md', TABLE_DOC.replace('| pear | 10 |', '| pears \\| x | 12 |').replace('| apple | 9 |', '| apple | 8 |'));
});

test('a sort from the cell menu rewrites the rows in order', async ({ page }) => {
  await openFile(page, 'prices.md', 'After the table.');
  await cell(page, '1', 1).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Sort A→Z' }).click();
  await expect(cell(page, '0', 0)).toHaveText('plum');
  await save(page, 'prices.md', TABLE_DOC.replace('| pear | 10 |\n| apple | 9 |\n| fig |  |\n| plum | 1,5 |', '| plum | 1,5 |\n| apple | 9 |\n| pear | 10 |\n| fig |  |'));
});

test('right-click in the text shows the clipboard entries and the sections, and Paste inserts the clipboard text', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openFile(page, 'prices.md', 'After the table.');
  await page.evaluate(() => navigator.clipboard.writeText('pasted words'));
  const after = line(page, 'After the table.');
  await after.click({ button: 'right', position: { x: 5, y: 5 } });
  const menu = page.getByRole('menu', { name: 'Editor menu' });
  await expect(menu.getByRole('menuitem')).toHaveText(['Cut', 'Copy', 'Paste', 'Select all', 'Ask about this', 'AI rewrite', 'Refine', 'Translate', 'Fix Grammar', /^More Ostrels/, 'Find in document']);
  await expect(menu.getByRole('separator')).toHaveCount(3);
  await expect(menu.getByRole('menuitem', { name: 'Copy' })).toBeEnabled();
  // The word under the pointer was selected: pasting replaces it.
  await menu.getByRole('menuitem', { name: 'Paste' }).click();
  await expect(menu).toHaveCount(0);
  await expect(line(page, 'pasted words the table.')).toBeVisible();
  await save(page, 'prices.md', TABLE_DOC.replace('After the table.', 'pasted words the table.'));
});

const PLAIN_DOC = ['# Notes', '', 'Intro line.', '', '## Later', '', 'End.', ''].join('\n');

/** Types "/" and a query on a new line after "Intro line.". */
async function slashAfterIntro(page: Page, query: string): Promise<void> {
  await line(page, 'Intro line.').click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type(`/${query}`);
  await expect(page.getByTestId('insert-menu')).toBeVisible();
}

test('"/" inserts a table, code, a table of contents and a chart that draws once the caret leaves it', async ({ page }) => {
  writeFileSync(path.join(workspace, 'notes.md'), PLAIN_DOC);
  await openFile(page, 'notes.md', 'End.');
  const menu = page.getByTestId('insert-menu');

  await slashAfterIntro(page, 'ta');
  await expect(menu.getByRole('menuitem')).toHaveText(['Table', 'Table of contents']);
  await page.keyboard.press('Enter');
  await expect(menu.getByRole('grid', { name: 'Table size' })).toBeVisible();
  await menu.getByRole('gridcell', { name: '2 by 2' }).click();
  await expect(menu).toHaveCount(0);
  await expect(page.locator('.cm-table-widget')).toHaveCount(1);
  await page.keyboard.type('A');
  await expect(cell(page, 'header', 0)).toHaveText('A');

  await line(page, 'End.').click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/code');
  await page.keyboard.press('Enter');
  await menu.getByRole('textbox', { name: 'Code language' }).fill('C++ ');
  await menu.getByRole('textbox', { name: 'Code language' }).press('Enter');
  await page.keyboard.type('int x;');

  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/toc');
  await page.keyboard.press('Enter');
  await menu.getByRole('radio', { name: 'Two levels' }).click();

  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/pie');
  await page.keyboard.press('Enter');
  await menu.getByRole('option', { name: 'Pie' }).click();
  // "Title" is selected in the chart's open source: typing replaces it.
  await page.keyboard.type('Fruit');
  await expect(page.locator('.cm-line', { hasText: 'pie title Fruit' })).toBeVisible();
  await line(page, 'Intro line.').click();
  await expect(page.locator('.cm-codeblock-widget svg')).toHaveCount(1, { timeout: 20_000 });

  await save(
    page,
    'notes.md',
    [
      '# Notes',
      '',
      'Intro line.',
      '',
      '| A |   |',
      '| --- | --- |',
      '|   |   |',
      // The table ends with a line break of its own, before the blank line that stood there.
      '',
      '',
      '## Later',
      '',
      'End.',
      '',
      '```c++',
      'int x;',
      '```',
      '',
      // The heading the list stands under is left out.
      '- [Notes](#notes)',
      '',
      '```mermaid',
      'pie title Fruit',
      '  "First" : 1',
      '  "Second" : 1',
      '```',
      '',
    ].join('\n'),
  );
});

test('"Ask AI" stages the tiny local model\'s text where the "/" stood, and Escape then closes a new menu and keeps the staged edit', async ({ page }) => {
  test.setTimeout(150_000);
  installTinyModel(backend.folders, { id: 'tiny-chat', role: 'chat', contextLength: 4096, endsAnswers: true });
  await invokeCommand(backend, 'set_setting', { key: 'local_chat_model', value: 'tiny-chat' });
  writeFileSync(path.join(workspace, 'notes.md'), PLAIN_DOC);
  await openFile(page, 'notes.md', 'End.');
  const menu = page.getByTestId('insert-menu');
  await slashAfterIntro(page, 'ask');
  await expect(menu.getByRole('menuitem')).toHaveText(['Ask AI']);
  await page.keyboard.press('Enter');
  const field = menu.getByRole('textbox', { name: 'Describe what to write here…' });
  await field.fill('Write one sentence');
  await field.press('Enter');
  await expect(menu.getByRole('status')).toHaveText('Writing…');
  await expect(page.getByTestId('staged-edits-bar')).toBeVisible({ timeout: 120_000 });
  await expect(menu).toHaveCount(0);
  const content = page.locator('.cm-content');
  await expect(content).toContainText(TINY_ENDING_ANSWER);
  await expect(content).not.toContainText('/ask');
  const text = await content.innerText();
  expect(text.indexOf('Intro line.')).toBeLessThan(text.indexOf(TINY_ENDING_ANSWER));
  expect(text.indexOf(TINY_ENDING_ANSWER)).toBeLessThan(text.indexOf('Later'));

  await line(page, 'End.').click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/');
  await expect(menu).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(menu).toHaveCount(0);
  await expect(page.getByTestId('staged-edits-bar')).toBeVisible();
  await expect(content).toContainText(TINY_ENDING_ANSWER);
});
