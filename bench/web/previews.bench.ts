import { expect, test, type Page } from '@playwright/test';
import { readdirSync, readFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress, sharedAccess } from '../../tests/e2e/pageAddress';
import { openInRunningBackend, sharedFolders } from '../../tests/e2e/backend';
import { pagesForSize, pdfWithPages } from '../../tests/e2e/documentFixtures';
import { keystrokeFrameTimes, summary } from '../frameTimes';

// How the previews and the CSV grid hold up with large files. For a PDF of 300 pages and one of
// 50 MB: the time from the preview opening to its first page drawn, beside the time the page takes
// to read the file's bytes alone, and the renderer's peak memory above its idle level while every
// page is scrolled into view, beside four times the file's size. For the CSV grid: a keystroke in a
// cell to the next painted frame, in a file of 100,000 rows (10 MB) and in one of 100 rows.
// Everything is printed; nothing is asserted.

const MB = 1024 * 1024;

/** The resident memory of every renderer process of the browser this test process launched, by process id. */
function rendererMemory(): Map<number, number> {
  const root = process.pid;
  const found = new Map<number, number>();
  const parents = new Map<number, number>();
  for (const entry of readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid)) continue;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(pid, Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // The process ended while being looked at.
    }
  }
  const descends = (pid: number): boolean => {
    for (let at = parents.get(pid); at !== undefined && at > 1; at = parents.get(at)) if (at === root) return true;
    return false;
  };
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss !== null) found.set(pid, Number(rss[1]) * 1024);
    } catch {
      // The process ended while being looked at.
    }
  }
  return found;
}

/** Samples the renderers every 50 ms until stopped; gives the largest rise of one renderer over its first sample. */
function sampleRendererPeak(): { stop(): number } {
  const idle = rendererMemory();
  const peaks = new Map(idle);
  const timer = setInterval(() => {
    for (const [pid, bytes] of rendererMemory()) peaks.set(pid, Math.max(peaks.get(pid) ?? 0, bytes));
  }, 50);
  return {
    stop: () => {
      clearInterval(timer);
      let rise = 0;
      for (const [pid, peak] of peaks) rise = Math.max(rise, peak - (idle.get(pid) ?? peak));
      return rise;
    },
  };
}

/** The page reading a file's bytes as its preview does (the command's answer, decoded into bytes), in ms. */
async function byteReadTime(page: Page, file: string): Promise<number> {
  const { token } = sharedAccess();
  return page.evaluate(
    async ({ filePath, sessionToken }) => {
      const started = performance.now();
      const response = await fetch('/ipc/read_binary_file', { method: 'POST', headers: { 'content-type': 'application/json', 'x-ostrel-token': sessionToken }, body: JSON.stringify({ filePath }) });
      const type = response.headers.get('content-type') ?? '';
      const bytes = type.includes('json') ? Uint8Array.from((await response.json()) as number[]) : new Uint8Array(await response.arrayBuffer());
      if (bytes.length === 0) throw new Error('no bytes read');
      return performance.now() - started;
    },
    { filePath: file, sessionToken: token },
  );
}

/** Opens `file` in the page and gives the ms from the preview's appearance to its first page drawn. */
async function firstPageTime(page: Page, file: string): Promise<number> {
  const watching = page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        let opened: number | null = null;
        const check = () => {
          if (opened === null && document.querySelector('[data-testid="file-preview"]') !== null) opened = performance.now();
          const first = document.querySelector('[data-page="1"]');
          // Drawn: its canvas is there and its text layer has been laid over it.
          const drawn = (first?.querySelector('canvas') ?? null) !== null && (first?.querySelector('.react-pdf__Page__textContent span') ?? null) !== null;
          if (opened !== null && drawn) requestAnimationFrame(() => resolve(performance.now() - (opened ?? 0)));
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
  openInRunningBackend(sharedFolders(), [file]);
  return watching;
}

/** Scrolls the preview from top to bottom a screen at a time, letting each screen's pages draw. */
async function scrollThrough(page: Page): Promise<void> {
  const preview = page.getByTestId('file-preview');
  for (;;) {
    const atEnd = await preview.evaluate((element) => {
      element.scrollBy({ top: element.clientHeight });
      return element.scrollTop + element.clientHeight >= element.scrollHeight - 1;
    });
    await page.waitForTimeout(120);
    if (atEnd) break;
  }
}

test('first page of a 300-page and of a 50 MB PDF, beside reading their bytes, with peak memory', async ({ browser }) => {
  test.setTimeout(600_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-pdf-'));
  try {
    const side = 512;
    const files = [
      { label: '300-page PDF', file: path.join(folder, 'pages.pdf'), bytes: pdfWithPages(300) },
      { label: '50 MB PDF', file: path.join(folder, 'large.pdf'), bytes: pdfWithPages(pagesForSize(50 * MB, side), { pictureSide: side }) },
    ];
    for (const { label, file, bytes } of files) {
      writeFileSync(file, bytes);
      const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
      const page = await context.newPage();
      await page.goto(await pageAddress());
      await expect(page.getByTestId('empty-state')).toBeVisible();
      const reads: number[] = [];
      for (let round = 0; round < 3; round += 1) reads.push(await byteReadTime(page, file));
      await page.waitForTimeout(500);
      const memory = sampleRendererPeak();
      const firstPage = await firstPageTime(page, file);
      await expect(page.getByTestId('file-preview').getByText(/\d+ pages/)).toBeVisible({ timeout: 120_000 });
      await scrollThrough(page);
      const rise = memory.stop();
      const size = bytes.length;
      console.log(`${label} (${(size / MB).toFixed(1)} MB): first page drawn ${firstPage.toFixed(0)} ms after the preview opened; ${summary('reading its bytes alone', reads, 'reads')}`);
      console.log(`${label}: renderer peak above idle ${(rise / MB).toFixed(0)} MB while scrolling every page into view, beside 4 × its size ${((4 * size) / MB).toFixed(0)} MB`);
      await context.close();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

function csvOfRows(rows: number): string {
  const lines = ['id,name,description,amount'];
  for (let row = 1; row <= rows; row += 1) lines.push(`${row},item ${row},a description of this row that fills about a hundred bytes of the line, more or less ${row % 97},${(row * 7) % 1000}`);
  return `${lines.join('\n')}\n`;
}

async function cellKeystrokes(page: Page, file: string, count: number): Promise<number[]> {
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const grid = page.getByTestId('csv-view');
  await grid.getByRole('gridcell', { name: 'item 1', exact: true }).dblclick({ timeout: 60_000 });
  return keystrokeFrameTimes(page, count);
}

test('a keystroke in a cell of a 100,000-row CSV and of a 100-row CSV', async ({ page }) => {
  test.setTimeout(600_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-csv-'));
  try {
    const small = path.join(folder, 'small.csv');
    const large = path.join(folder, 'large.csv');
    writeFileSync(small, csvOfRows(100));
    const largeText = csvOfRows(100_000);
    writeFileSync(large, largeText);
    const smallTimes = await cellKeystrokes(page, small, 60);
    // Fewer in the large file: each one rewrites its whole text.
    const largeTimes = await cellKeystrokes(page, large, 20);
    console.log(summary('CSV cell keystroke, 100 rows', smallTimes, 'keystrokes'));
    console.log(summary(`CSV cell keystroke, 100,000 rows (${(largeText.length / MB).toFixed(1)} MB)`, largeTimes, 'keystrokes'));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
