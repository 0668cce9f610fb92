import { expect, test, type Page } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend } from './backend';

// Calculations and charts in the editor through `ostrel serve`, on real files of a workspace.

let scratch: string;
let workspace: string;
let backend: Backend;

const BUDGET_DOC = ['# Budget', '', '$rent = 1200', '$food = 300', '$ $rent + $food', '', 'End.', ''].join('\n');

const RENAME_DOC = [
  '# Rates',
  '',
  '$rate = 2',
  '$ $rate * 3',
  '',
  '| Item | Cost |',
  '|---|---|',
  '| A | $rate * 10 |',
  '',
  '```mermaid',
  'pie',
  '  "Rate" : $rate',
  '```',
  '',
  'End.',
  '',
].join('\n');

const CHART_DOC = [
  '# Charts',
  '',
  '$rent = 1200',
  '$food = 300',
  '$share = 10%',
  '',
  '```mermaid',
  'pie title Costs',
  '  "Rent" : $rent',
  '  "Food" : $food',
  '```',
  '',
  '```mermaid',
  'pie title Shares',
  '  "Share" : $share',
  '```',
  '',
  'End.',
  '',
].join('\n');

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-calc-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  writeFileSync(path.join(workspace, 'budget.md'), BUDGET_DOC);
  writeFileSync(path.join(workspace, 'rates.md'), RENAME_DOC);
  writeFileSync(path.join(workspace, 'charts.md'), CHART_DOC);
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

const line = (page: Page, text: string) => page.locator('.cm-line', { hasText: text });

async function openFile(page: Page, name: string): Promise<void> {
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await page.getByRole('treeitem', { name, exact: true }).click();
  await expect(line(page, 'End.')).toBeVisible();
}

/** Puts the caret at the end of the line holding `text`. */
async function caretAtEndOf(page: Page, text: string): Promise<void> {
  await line(page, text).first().click();
  await page.keyboard.press('End');
}

test.describe('calculations', () => {
  test('chips show each line\'s result, follow an edited definition, and a click copies a result', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await openFile(page, 'budget.md');
    await expect(page.locator('.cm-variables-line')).toHaveCount(3);
    const answer = line(page, '$ $rent + $food').locator('.cm-variables-chip-answer');
    await expect(answer).toHaveText(/^1.?500$/);
    await expect(line(page, '$rent = 1200').locator('.cm-variables-chip-echo')).toHaveText(/^1.?200$/);

    await caretAtEndOf(page, '$rent = 1200');
    for (let index = 0; index < 4; index += 1) await page.keyboard.press('Backspace');
    await page.keyboard.type('2000');
    await expect(answer).toHaveText(/^2.?300$/);

    const shown = (await answer.textContent()) ?? '';
    await answer.click();
    await expect(answer).toHaveText('copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(shown);
    await expect(answer).toHaveText(shown);
  });

  test('typing in prose and in a `$` line that reads as prose keeps every chip and name in its place', async ({ page }) => {
    await openFile(page, 'budget.md');
    const names = page.locator('.cm-variables-id');
    await expect(names).toHaveCount(4);
    await caretAtEndOf(page, 'End.');
    await page.keyboard.type(' More words.');
    await caretAtEndOf(page, '$ $rent + $food');
    await page.keyboard.type(' then some words');
    await expect(page.locator('.cm-variables-line')).toHaveCount(2);
    await expect(page.locator('.cm-variables-chip-answer')).toHaveCount(0);
    await page.keyboard.type(' more');
    await expect(names).toHaveText(['$rent', '$food']);
    await expect(line(page, '$food = 300').locator('.cm-variables-chip-echo')).toHaveText('300');
    for (let index = 0; index < ' then some words more'.length; index += 1) await page.keyboard.press('Backspace');
    await expect(line(page, '$ $rent + $food').locator('.cm-variables-chip-answer')).toHaveText(/^1.?500$/);
    await expect(names).toHaveText(['$rent', '$food', '$rent', '$food']);
    await expect(line(page, 'End. More words.')).toBeVisible();
  });

  test('a renamed definition renames its references in a line, a table row and a chart body, as the saved file shows', async ({ page }) => {
    await openFile(page, 'rates.md');
    await line(page, '$rate = 2').click();
    await page.keyboard.press('Home');
    for (let index = 0; index < 5; index += 1) await page.keyboard.press('ArrowRight');
    await page.keyboard.type('s');
    await expect(line(page, '$ $rates * 3')).toBeVisible();
    await page.keyboard.press('Control+S');
    const expected = RENAME_DOC.replace('$rate = 2', '$rates = 2')
      .replace('$ $rate * 3', '$ $rates * 3')
      .replace('| A | $rate * 10 |', '| A | $rates * 10 |')
      .replace('"Rate" : $rate', '"Rate" : $rates');
    // Saving gives the file its front matter; the text below it is the renamed document.
    const body = () => readFileSync(path.join(workspace, 'rates.md'), 'utf8').replace(/^---\n[\s\S]*?\n---\n\n/, '');
    await expect.poll(body).toBe(expected);
  });
});

test.describe('names and typing', () => {
  test('a name shows its value and definition on hover, and Ctrl-click goes to the definition', async ({ page }) => {
    await openFile(page, 'budget.md');
    const reference = line(page, '$ $rent + $food').locator('.cm-variables-id', { hasText: '$rent' });
    await reference.hover();
    const tooltip = page.locator('.cm-variables-tooltip');
    await expect(tooltip).toContainText(/\$rent = 1.?200/);
    await expect(tooltip).toContainText('line 3: 1200');
    await line(page, 'End.').click();
    await reference.click({ modifiers: ['Control'] });
    await expect(page.getByText('Ln 3 Col 1')).toBeVisible();
  });

  test('a bracket typed over a selection wraps it, and a third backquote closes the fence', async ({ page }) => {
    await openFile(page, 'budget.md');
    await line(page, 'End.').click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Shift+End');
    await page.keyboard.type('(');
    await expect(line(page, '(End.)')).toBeVisible();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('```');
    await page.keyboard.type('js');
    await page.keyboard.press('Control+S');
    const text = () => readFileSync(path.join(workspace, 'budget.md'), 'utf8');
    await expect.poll(text).toContain('(End.)\n```js\n```');
  });
});

test.describe('charts', () => {
  test('a pie chart fed by variables draws; one fed by a percentage shows that problem', async ({ page }) => {
    await openFile(page, 'charts.md');
    const diagrams = page.locator('.cm-content .cm-codeblock-diagram');
    await expect(diagrams).toHaveCount(2);
    const costs = diagrams.nth(0);
    await expect(costs.locator('svg')).toBeVisible();
    await expect(costs.locator('svg')).toContainText('Rent');
    await expect(costs.locator('.cm-codeblock-diagram-error')).toHaveCount(0);
    const shares = diagrams.nth(1);
    await expect(shares.locator('.cm-codeblock-diagram-error')).toHaveText('$share is not a number');
    await expect(shares.locator('svg')).toHaveCount(0);
  });

  test('a new document\'s pie chart keeps its colours through the first save', async ({ page }) => {
    await page.goto(await backend.pageAddress());
    await expect(page.getByTestId('empty-state')).toBeVisible();
    await expect(async () => {
      await page.getByTestId('empty-state').click();
      await page.keyboard.press('Control+N');
      await expect(page.locator('.cm-content')).toBeVisible({ timeout: 2_000 });
    }).toPass({ timeout: 30_000 });
    await page.locator('.cm-content').click();
    await page.keyboard.insertText('# Costs\n\n```mermaid\npie title Costs\n  "Rent" : 1200\n  "Food" : 300\n  "Travel" : 150\n```\n\nEnd.\n');
    const slices = page.locator('.cm-content .cm-codeblock-diagram svg path');
    await expect(slices.first()).toBeVisible();
    const fills = () => slices.evaluateAll((paths) => paths.map((one) => getComputedStyle(one).fill));
    await expect.poll(async () => (await fills()).length).toBeGreaterThanOrEqual(3);
    const before = await fills();

    const file = path.join(workspace, 'costs.md');
    writeFileSync(path.join(scratch, 'dialogs.json'), JSON.stringify([{ path: file }]));
    await page.keyboard.press('Control+S');
    await expect.poll(() => existsSync(file)).toBe(true);
    await expect.poll(() => readFileSync(file, 'utf8')).toContain('"Travel" : 150');
    expect(readFileSync(file, 'utf8')).toMatch(/^---\n[\s\S]*\nid: \S+\n/);
    // The saved file drawn afresh, under the id it now carries: the same colours as before the save.
    await page.reload();
    await expect(page.getByTestId('empty-state').or(page.locator('.cm-content'))).toBeVisible();
    openInRunningBackend(backend.folders, [file]);
    await expect(page.getByRole('tab', { name: /costs\.md/ })).toBeVisible();
    await expect.poll(async () => (await fills()).length).toBeGreaterThanOrEqual(3);
    expect(await fills()).toEqual(before);
  });
});
