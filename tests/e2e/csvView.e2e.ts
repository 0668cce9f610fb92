import { expect, test, type Locator, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress } from './pageAddress';
import { openInRunningBackend, sharedFolders } from './backend';
import { fixmeWithout } from './backendCommands';

// The CSV grid over a real file: its header choice follows the file through a rename, quick typing in
// a cell is one undo step of the top bar and is saved even while the cell is edited, and a very long
// file keeps only the rows in view in the page.

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-csv-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

function writeCsv(name: string, content: string): string {
  const file = path.join(folder, name);
  writeFileSync(file, content);
  return file;
}

async function openCsv(page: Page, file: string) {
  await page.goto(await pageAddress());
  await fixmeWithout(page, ['read_document_file', 'save_document_file', 'rename_file']);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const grid = page.getByTestId('csv-view');
  await expect(grid).toBeVisible();
  return grid;
}

test('the header choice for a file is kept across a rename and a reopening', async ({ page }) => {
  // All numbers: the first row is taken as data until the user says otherwise.
  const file = writeCsv('numbers.csv', '1,2\n3,4\n');
  const grid = await openCsv(page, file);
  await expect(grid.getByRole('columnheader', { name: 'A' })).toBeVisible();
  await grid.getByRole('columnheader', { name: 'A' }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Use first row as header' }).click();
  await expect(grid.getByRole('columnheader', { name: '1', exact: true })).toBeVisible();

  await page.getByTestId('window-title').first().click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Rename', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Rename' });
  await dialog.getByRole('textbox').fill('renamed.csv');
  await dialog.getByRole('textbox').press('Enter');
  const renamed = path.join(folder, 'renamed.csv');
  await expect(page.getByRole('tab', { name: /renamed\.csv/ })).toBeVisible();
  expect(readFileSync(renamed, 'utf8')).toBe('1,2\n3,4\n');

  // A fresh page reads the remembered choice under the new path.
  await page.reload();
  await expect(page.getByTestId('empty-state').or(page.getByTestId('csv-view'))).toBeVisible();
  openInRunningBackend(sharedFolders(), [renamed]);
  const reopened = page.getByTestId('csv-view');
  await expect(reopened.getByRole('columnheader', { name: '1', exact: true })).toBeVisible();
  await expect(reopened.getByRole('columnheader', { name: '2', exact: true })).toBeVisible();
  await expect(reopened.getByRole('columnheader', { name: 'A', exact: true })).toHaveCount(0);
});

test('five quick keystrokes in a cell are undone and redone by the top bar in one step', async ({ page }) => {
  const file = writeCsv('words.csv', 'name,value\nfirst,1\n');
  const grid = await openCsv(page, file);
  const undo = page.getByRole('button', { name: 'Undo', exact: true });
  const redo = page.getByRole('button', { name: 'Redo', exact: true });
  await expect(undo).toBeDisabled();
  await grid.getByRole('gridcell', { name: '1', exact: true }).dblclick();
  await page.keyboard.type('hello');
  await page.keyboard.press('Enter');
  await expect(grid.getByRole('gridcell', { name: 'hello', exact: true })).toBeVisible();
  await expect(undo).toBeEnabled();
  // Let the burst end: the five changes are one recorded step.
  await page.waitForTimeout(600);
  await undo.click();
  await expect(grid.getByRole('gridcell', { name: '1', exact: true })).toBeVisible();
  await expect(grid.getByRole('gridcell', { name: 'hello', exact: true })).toHaveCount(0);
  await expect(undo).toBeDisabled();
  await redo.click();
  await expect(grid.getByRole('gridcell', { name: 'hello', exact: true })).toBeVisible();
  await expect(redo).toBeDisabled();
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe('name,value\nfirst,hello\n');
});

test('keystrokes saved while the cell is still being edited are in the saved file', async ({ page }) => {
  const file = writeCsv('typed.csv', 'name,value\nfirst,1\nsecond,2\n');
  const grid = await openCsv(page, file);
  await grid.getByRole('gridcell', { name: '2', exact: true }).dblclick();
  await page.keyboard.press('End');
  await page.keyboard.type('34');
  // Saved at once, before the cell is left or the page has drawn a frame after the last key.
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe('name,value\nfirst,1\nsecond,234\n');
  await expect(grid.getByRole('textbox')).toHaveValue('234');
});

test('keystrokes in one cell and then the next are saved as typed, and undone and redone whole', async ({ page }) => {
  const file = writeCsv('two.csv', 'name,value\nfirst,1\nsecond,2\n');
  const grid = await openCsv(page, file);
  const undo = page.getByRole('button', { name: 'Undo', exact: true });
  const redo = page.getByRole('button', { name: 'Redo', exact: true });
  await grid.getByRole('gridcell', { name: '1', exact: true }).dblclick();
  await page.keyboard.press('End');
  await page.keyboard.type('ab');
  // Tab from the last column goes to the next row's first cell, and a typed character starts it over.
  await page.keyboard.press('Tab');
  await page.keyboard.type('xyz');
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe('name,value\nfirst,1ab\nxyz,2\n');
  await page.keyboard.press('Enter');
  while (await undo.isEnabled()) await undo.click();
  await expect(grid.getByRole('gridcell', { name: '1', exact: true })).toBeVisible();
  await expect(grid.getByRole('gridcell', { name: 'second', exact: true })).toBeVisible();
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe('name,value\nfirst,1\nsecond,2\n');
  while (await redo.isEnabled()) await redo.click();
  await expect(grid.getByRole('gridcell', { name: '1ab', exact: true })).toBeVisible();
  await expect(grid.getByRole('gridcell', { name: 'xyz', exact: true })).toBeVisible();
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe('name,value\nfirst,1ab\nxyz,2\n');
});

test.describe('a file keeps its line ends and its delimiter after every edit', () => {
  /** Types `typed` at the end of the cell that shows `text`, and leaves the cell. */
  const typeInCell = (text: string, typed: string) => async (page: Page, grid: Locator) => {
    await grid.getByRole('gridcell', { name: text, exact: true }).dblclick();
    await page.keyboard.press('End');
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
  };
  const addRow = async (_page: Page, grid: Locator) => {
    await grid.getByRole('button', { name: '+ Add Row' }).click();
  };
  // Each case: the file, the edits (each saved), and the file's bytes after each save.
  const cases: readonly { name: string; content: string; edits: readonly ((page: Page, grid: Locator) => Promise<void>)[]; saved: readonly string[] }[] = [
    {
      name: 'CR LF and semicolons, a cell and then another',
      content: 'name;value\r\nfirst;1\r\nsecond;2\r\n',
      edits: [typeInCell('2', '34'), typeInCell('first', 'ly')],
      saved: ['name;value\r\nfirst;1\r\nsecond;234\r\n', 'name;value\r\nfirstly;1\r\nsecond;234\r\n'],
    },
    {
      name: 'CR LF without a final line break, a row added and then a cell',
      content: 'a,b\r\n1,2\r\n3,4',
      edits: [addRow, typeInCell('4', '4')],
      saved: ['a,b\r\n1,2\r\n3,4\r\n,', 'a,b\r\n1,2\r\n3,44\r\n,'],
    },
    {
      name: 'LF and tabs, a cell and then a row added',
      content: 'a\tb\n1\t2\n',
      edits: [typeInCell('1', '5'), addRow],
      saved: ['a\tb\n15\t2\n', 'a\tb\n15\t2\n\t\n'],
    },
  ];
  for (const { name, content, edits, saved } of cases) {
    test(name, async ({ page }) => {
      const file = writeCsv('ends.csv', content);
      const grid = await openCsv(page, file);
      for (const [index, edit] of edits.entries()) {
        await edit(page, grid);
        await page.keyboard.press('Control+S');
        await expect.poll(() => readFileSync(file, 'utf8')).toBe(saved[index]);
      }
    });
  }
});

test.describe('a cell keeps its line breaks through an edit, quoted with the file\'s own line end', () => {
  // Each case: the file, the cell edited (its text before and after the keys typed at its end), and
  // the file's bytes after Enter and a save.
  const cases: readonly { name: string; content: string; cell: string; keys: readonly string[]; edited: string; saved: string }[] = [
    {
      name: 'LF and commas, typed after a break the file had',
      content: 'name,address\nAda,"two\nlines"\n',
      cell: 'two\nlines',
      keys: ['X'],
      edited: 'two\nlinesX',
      saved: 'name,address\nAda,"two\nlinesX"\n',
    },
    {
      name: 'CR LF and semicolons, with quotes in the cell',
      content: 'name;note\r\nAda;"a ""quoted""\r\nline"\r\n',
      cell: 'a "quoted"\nline',
      keys: ['!'],
      edited: 'a "quoted"\nline!',
      saved: 'name;note\r\nAda;"a ""quoted""\r\nline!"\r\n',
    },
    {
      name: 'LF, a new line begun with Shift+Enter',
      content: 'name,city\nAda,London\n',
      cell: 'London',
      keys: ['Shift+Enter', 'U', 'K'],
      edited: 'London\nUK',
      saved: 'name,city\nAda,"London\nUK"\n',
    },
    {
      name: 'CR LF without a final line break, a new line begun with Alt+Enter',
      content: 'a,b\r\n1,x',
      cell: 'x',
      keys: ['Alt+Enter', 'y'],
      edited: 'x\ny',
      saved: 'a,b\r\n1,"x\r\ny"',
    },
    {
      name: 'CR LF and semicolons, a cell edited beside one with a delimiter and a break',
      content: 'k;v\r\nr;"p;q\r\nz"\r\n',
      cell: 'r',
      keys: ['s'],
      edited: 'rs',
      saved: 'k;v\r\nrs;"p;q\r\nz"\r\n',
    },
  ];
  /** The grid's cell whose full text is `text`; the grid shows each of its line breaks as a mark. */
  const cellOf = (grid: Locator, text: string) => grid.locator(`[role="gridcell"][title="${text.replace(/["\\]/g, '\\$&').replace(/\n/g, '\\A ')}"]`);
  const expectShown = async (grid: Locator, text: string) => {
    await expect(cellOf(grid, text)).toHaveCount(1);
    await expect(cellOf(grid, text).getByTestId('csv-line-break')).toHaveCount(text.split('\n').length - 1);
  };
  for (const { name, content, cell, keys, edited, saved } of cases) {
    test(name, async ({ page }) => {
      const file = writeCsv('lines.csv', content);
      const grid = await openCsv(page, file);
      await expectShown(grid, cell);
      await cellOf(grid, cell).dblclick();
      const field = grid.getByRole('textbox');
      await expect(field).toHaveValue(cell);
      await page.keyboard.press('Control+End');
      for (const key of keys) await page.keyboard.press(key);
      await expect(field).toHaveValue(edited);
      // Enter ends editing.
      await page.keyboard.press('Enter');
      await expect(field).toHaveCount(0);
      await expectShown(grid, edited);
      await page.keyboard.press('Control+S');
      await expect.poll(() => readFileSync(file, 'utf8')).toBe(saved);
    });
  }
});

test('a CSV of 100,000 rows keeps only the rows in view (and ten on each side) in the page, and its first edit changes its row alone', async ({ page }) => {
  test.setTimeout(90_000);
  const lines = ['id,name,amount'];
  for (let row = 1; row <= 100_000; row += 1) lines.push(`${row},item ${row},${(row * 7) % 1000}`);
  const file = writeCsv('large.csv', `${lines.join('\n')}\n`);
  const grid = await openCsv(page, file);
  await expect(grid).toHaveAttribute('aria-rowcount', '100001');
  await expect(grid.getByRole('gridcell', { name: 'item 1', exact: true })).toBeVisible({ timeout: 30_000 });
  const drawnRows = () => grid.locator('[role="row"][data-row]').count();
  const visibleRows = async () => Math.ceil((await grid.evaluate((element) => element.clientHeight)) / 32);
  expect(await drawnRows()).toBeLessThanOrEqual((await visibleRows()) + 21);
  await grid.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
  await expect(grid.getByRole('gridcell', { name: 'item 100000', exact: true })).toBeVisible();
  expect(await drawnRows()).toBeLessThanOrEqual((await visibleRows()) + 21);
  await expect(grid.getByRole('gridcell', { name: 'item 1', exact: true })).toHaveCount(0);

  // The first edit (made ready while the grid was shown) changes that row's line alone.
  await grid.getByRole('gridcell', { name: 'item 100000', exact: true }).dblclick();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('!');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+S');
  lines[100_000] = lines[100_000]!.replace('item 100000', 'item 100000!');
  await expect.poll(() => readFileSync(file, 'utf8'), { timeout: 30_000 }).toBe(`${lines.join('\n')}\n`);
});

test('a row dragged by its handle moves, the cell menu deletes a row, and Tab goes on renaming the next header', async ({ page }) => {
  const file = writeCsv('rows.csv', 'name,n\nr1,1\nr2,2\nr3,3\n');
  const grid = await openCsv(page, file);
  const firstRow = grid.locator('[role="row"][data-row="0"]');
  await firstRow.hover();
  const handle = grid.getByLabel('Drag row 1');
  await expect(handle).toHaveAttribute('title', 'Drag to reorder');
  const box = (await handle.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 + 64, { steps: 6 });
  await expect(grid.getByTestId('csv-drop-line')).toBeVisible();
  await page.mouse.up();
  await expect(grid.getByTestId('csv-drop-line')).toHaveCount(0);
  await expect(grid.locator('[role="row"][data-row="2"]').getByRole('gridcell').first()).toHaveText('r1');

  await grid.getByRole('gridcell', { name: 'r2', exact: true }).click({ button: 'right' });
  const cellMenu = page.getByRole('menu', { name: 'Cell' });
  await expect(cellMenu.getByRole('menuitem')).toHaveText(['Insert row above', 'Insert row below', 'Delete row']);
  await cellMenu.getByRole('menuitem', { name: 'Delete row' }).click();
  await expect(grid.getByRole('gridcell', { name: 'r2', exact: true })).toHaveCount(0);

  await grid.getByRole('columnheader', { name: 'name', exact: true }).dblclick();
  await expect(grid.getByRole('textbox', { name: 'Column name' })).toHaveValue('name');
  await page.keyboard.type('label');
  await page.keyboard.press('Tab');
  await expect(grid.getByRole('textbox', { name: 'Column name' })).toHaveValue('n');
  await page.keyboard.type('count');
  await page.keyboard.press('Enter');
  await expect(grid.getByRole('columnheader', { name: 'count', exact: true })).toBeVisible();
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toBe('label,count\nr3,3\nr1,1\n');
});

test('a column that widens as one types, and narrows again on undo, is as wide in every drawn row as its header, and each row\'s number and actions keep its background', async ({ page }) => {
  const lines = ['id,note,amount'];
  for (let row = 1; row <= 40; row += 1) lines.push(`${row},n${row},${row * 3}`);
  const file = writeCsv('widths.csv', `${lines.join('\n')}\n`);
  const grid = await openCsv(page, file);
  const header = grid.getByRole('columnheader', { name: 'note', exact: true });
  const narrow = (await header.boundingBox())!.width;
  await grid.getByRole('gridcell', { name: 'n1', exact: true }).dblclick();
  await page.keyboard.press('End');
  await page.keyboard.type(' and a much longer note');
  await expect.poll(async () => (await header.boundingBox())!.width).toBeGreaterThan(narrow + 50);
  await page.keyboard.press('Enter');
  await expect(grid.getByRole('gridcell', { name: 'n1 and a much longer note', exact: true })).toBeVisible();

  const expectRowsAsWideAsHeaders = async () => {
    const layout = await grid.evaluate((element) => {
      const box = (cell: Element) => {
        const { left, width } = cell.getBoundingClientRect();
        return { left: Math.round(left), width: Math.round(width) };
      };
      const headers = Array.from(element.querySelectorAll('[role="columnheader"]')).slice(1).map(box);
      const rows = Array.from(element.querySelectorAll('[role="row"][data-row]')).map((row) => ({
        cells: Array.from(row.querySelectorAll('[role="gridcell"]')).map(box),
        background: getComputedStyle(row).backgroundColor,
        sides: [row.firstElementChild!, row.lastElementChild!].map((side) => getComputedStyle(side).backgroundColor),
      }));
      return { headers, rows };
    });
    expect(layout.rows.length).toBeGreaterThan(20);
    for (const row of layout.rows) {
      expect(row.cells).toEqual(layout.headers);
      expect(row.sides).toEqual([row.background, row.background]);
    }
    // Odd and even rows differ, so each side really follows its own row.
    expect(new Set(layout.rows.map((row) => row.background)).size).toBe(2);
  };
  await expectRowsAsWideAsHeaders();

  // Undoing the typing draws the grid with the widths it had before it.
  await page.keyboard.press('Control+Z');
  await expect(grid.getByRole('gridcell', { name: 'n1', exact: true })).toBeVisible();
  await expect.poll(async () => (await header.boundingBox())!.width).toBe(narrow);
  await expectRowsAsWideAsHeaders();
});
