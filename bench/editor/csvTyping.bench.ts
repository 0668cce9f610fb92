import { expect, test, type Browser, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { editorScript } from './editorBundle';
import { pageAddress } from '../../tests/e2e/pageAddress';
import { openInRunningBackend, sharedFolders } from '../../tests/e2e/backend';
import { keystrokeFrameTimes, summary } from '../frameTimes';

// A keystroke in a cell of the CSV grid against the same keystroke in CodeMirror 6 alone over the
// same text (the end of the same line), in files of 10,000 and 100,000 rows: key press to the next
// painted frame, the median and the 95th percentile of each and their ratios, and the first
// keystroke after the file was opened on its own, measured side by side in one run. Nothing is
// asserted about them.

const ROW_COUNTS = [10_000, 100_000] as const;
const KEYSTROKES = 100;
const VIEWPORT = { width: 1280, height: 800 };

function csvOfRows(rows: number): string {
  const lines = ['id,name,amount,note'];
  for (let row = 1; row <= rows; row += 1) lines.push(`${row},item ${row},${(row * 7) % 1000},"a note, with a comma"`);
  return `${lines.join('\n')}\n`;
}

/** Types into the last cell of the first data row of the grid, the caret at the end of its text. */
async function gridTimes(browser: Browser, file: string): Promise<number[]> {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const cell = page.getByTestId('csv-view').locator('[role="row"][data-row="0"] [role="gridcell"]').last();
  await expect(cell).toBeVisible({ timeout: 60_000 });
  await cell.dblclick();
  await page.keyboard.press('End');
  const times = await keystrokeFrameTimes(page, KEYSTROKES);
  await context.close();
  return times;
}

let plainScript: string | null = null;

async function plainTimes(browser: Browser, text: string): Promise<number[]> {
  if (plainScript === null) {
    plainScript = await editorScript('plainEditor');
  }
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page: Page = await context.newPage();
  await page.setContent('<!doctype html><html><body style="margin:0"><div id="host" style="height:800px;display:flex"></div></body></html>');
  await page.addStyleTag({ content: '#host .cm-editor { flex: 1; height: 800px; }' });
  await page.addScriptTag({ content: plainScript });
  await page.evaluate((doc) => window.startPlainEditor(doc), text);
  // Line 2 is the first data row; its end is the end of its last cell.
  await page.evaluate(() => window.placePlainCaret(2));
  const times = await keystrokeFrameTimes(page, KEYSTROKES);
  await context.close();
  return times;
}

const at = (times: readonly number[], q: number) => [...times].sort((a, b) => a - b)[Math.min(times.length - 1, Math.floor(times.length * q))]!;

test('typing in a cell of a CSV file of 10,000 and 100,000 rows, beside CodeMirror 6 alone', async ({ browser }) => {
  test.setTimeout(1_800_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-csv-'));
  try {
    const results: { rows: number; grid: number[]; plain: number[] }[] = [];
    for (const rows of ROW_COUNTS) {
      const text = csvOfRows(rows);
      const file = path.join(folder, `rows-${rows}.csv`);
      writeFileSync(file, text);
      const grid = await gridTimes(browser, file);
      const plain = await plainTimes(browser, text);
      results.push({ rows, grid, plain });
    }
    for (const { rows, grid, plain } of results) {
      const label = `${rows.toLocaleString('en')}-row CSV`;
      console.log(summary(`typing in a cell, ${label}, Ostrel grid`, grid, 'keystrokes'));
      console.log(summary(`typing at the same place, ${label}, CodeMirror 6 alone`, plain, 'keystrokes'));
      console.log(`ratio grid / CodeMirror 6 alone (${label}): median ${(at(grid, 0.5) / at(plain, 0.5)).toFixed(2)}, p95 ${(at(grid, 0.95) / at(plain, 0.95)).toFixed(2)}`);
      // The first keystroke pays for whatever the view left to the first edit.
      console.log(`first keystroke, ${label}: Ostrel grid ${grid[0]!.toFixed(1)} ms, CodeMirror 6 alone ${plain[0]!.toFixed(1)} ms, then ${at(grid.slice(1), 0.5).toFixed(1)} ms and ${at(plain.slice(1), 0.5).toFixed(1)} ms at the median`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
