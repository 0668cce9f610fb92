import { expect, test } from '@playwright/test';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type BridgeAccess } from '../../tests/e2e/backend';
import { summary } from '../frameTimes';

// A PDF series of 100 rows from a document with one chart and one formula block, through the fill
// dialog of the page (fill, pre-pass with the chart drawn and rasterised, export_to_pdf,
// write_filled_output, one row after the other): end to end and per row, from the page's
// performance measures, with the peak bytes of the canvases alive at once. Beside it the back end's
// floor: the same 100 filled texts sent straight to export_to_pdf and write_filled_output. Prints
// the numbers; nothing is asserted about them.

const ROWS = 100;

/** The PDF's bytes of export_to_pdf: the answer's body (or a JSON list of numbers) after its head line. */
async function exportToPdf(access: BridgeAccess, args: object): Promise<number[]> {
  const response = await fetch(new URL('/ipc/export_to_pdf', access.origin), {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-ostrel-token': access.token },
    body: JSON.stringify(args),
  });
  if (!response.ok) throw new Error(`export_to_pdf failed (${response.status}): ${await response.text()}`);
  const answer = (response.headers.get('content-type') ?? '').includes('json') ? ((await response.json()) as number[]) : Array.from(new Uint8Array(await response.arrayBuffer()));
  return answer.slice(answer.indexOf(10) + 1);
}

const TEMPLATE = [
  '# Offer for {{CLIENT_NAME}}',
  '',
  'Dear {{CLIENT_NAME}}, here is the share of the work.',
  '',
  '```mermaid',
  'pie title Share',
  '  "Design" : 30',
  '  "Build" : 50',
  '  "Review" : 20',
  '```',
  '',
  '$hours = 120',
  '$rate = 95',
  '$total = hours * rate',
  '',
  'Kind regards.',
  '',
].join('\n');

test('a 100-row PDF series beside the back end alone', async ({ browser }) => {
  test.setTimeout(600_000);
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-series-'));
  const workspace = path.join(scratch, 'workspace');
  const pageOut = path.join(workspace, 'page');
  const floorOut = path.join(workspace, 'floor');
  mkdirSync(pageOut, { recursive: true });
  mkdirSync(floorOut, { recursive: true });
  writeFileSync(path.join(workspace, 'offer.md'), TEMPLATE);
  const csv = path.join(scratch, 'clients.csv');
  const clients = Array.from({ length: ROWS }, (_, index) => `Client ${index + 1}`);
  writeFileSync(csv, ['CLIENT_NAME', ...clients].join('\n'));
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }, { path: csv }, { path: pageOut }]));
  const backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(await backend.pageAddress());
    await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
    await page.getByRole('treeitem', { name: 'offer.md', exact: true }).click();
    await page.getByRole('button', { name: 'Fill placeholders' }).click();
    const dialog = page.getByRole('dialog', { name: 'Fill placeholders' });
    await dialog.getByRole('button', { name: 'From a CSV file' }).click();
    await dialog.getByRole('button', { name: 'Choose a CSV file…' }).click();
    await dialog.getByRole('button', { name: 'PDF', exact: true }).click();
    await dialog.getByRole('button', { name: 'Pick folder' }).click();
    await expect(dialog.getByRole('combobox', { name: 'Output folder' })).toHaveValue(pageOut);
    const started = Date.now();
    await dialog.getByRole('button', { name: `Generate ${ROWS} files` }).click();
    await expect(dialog.getByTestId('series-result')).toContainText(`Created ${ROWS} files.`, { timeout: 540_000 });
    const pageTotal = Date.now() - started;
    const measures = await page.evaluate(() => ({
      rows: performance.getEntriesByName('placeholders:series-row').map((entry) => entry.duration),
      prePass: performance.getEntriesByName('export:pre-pass').map((entry) => entry.duration),
      command: performance.getEntriesByName('export:command').map((entry) => entry.duration),
      canvasPeak: Math.max(0, ...performance.getEntriesByName('export:canvas').map((entry) => ((entry as PerformanceMark).detail as { bytes: number }).bytes)),
      heap: (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? null,
    }));
    await context.close();
    expect(readdirSync(pageOut).filter((name) => name.endsWith('.pdf'))).toHaveLength(ROWS);

    // The back end alone: the filled texts straight to the two commands.
    const access: BridgeAccess = backend;
    const floorRows: number[] = [];
    const floorStarted = Date.now();
    for (const [index, client] of clients.entries()) {
      const rowStarted = performance.now();
      const filled = (await invokeCommand(access, 'apply_placeholders', { text: TEMPLATE, values: { CLIENT_NAME: client } })) as string;
      const contents = await exportToPdf(access, { content: filled, title: `offer ${index + 1}`, includeMetadata: false });
      await invokeCommand(access, 'write_filled_output', { directory: floorOut, filename: `offer ${index + 1}.pdf`, contents });
      floorRows.push(performance.now() - rowStarted);
    }
    const floorTotal = Date.now() - floorStarted;

    console.log(`PDF series of ${ROWS} rows (one chart, one formula block), page end to end: ${(pageTotal / 1000).toFixed(1)} s`);
    console.log(summary('PDF series, page, per row', measures.rows, 'rows'));
    console.log(summary('  of which the pre-pass (chart drawn and rasterised once, then reused)', measures.prePass, 'rows'));
    console.log(summary('  of which export_to_pdf with the chart as a picture', measures.command, 'rows'));
    console.log(`peak canvas bytes alive at once: ${(measures.canvasPeak / 1024 / 1024).toFixed(1)} MiB; JS heap after the series: ${measures.heap === null ? 'unknown' : `${(measures.heap / 1024 / 1024).toFixed(1)} MiB`}`);
    console.log(`the back end alone (apply_placeholders, export_to_pdf, write_filled_output), end to end: ${(floorTotal / 1000).toFixed(1)} s`);
    console.log(summary('the back end alone, per row', floorRows, 'rows'));
    console.log(`ratio page / back end alone, end to end: ${(pageTotal / floorTotal).toFixed(2)}`);
  } finally {
    await backend.stop();
    removeFolders(backend.folders);
    rmSync(scratch, { recursive: true, force: true });
  }
});
