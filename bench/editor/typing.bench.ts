import { expect, test, type Browser, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress } from '../../tests/e2e/pageAddress';
import { openInRunningBackend, sharedFolders } from '../../tests/e2e/backend';
import { editorScript } from './editorBundle';
import { keystrokeFrameTimes, summary } from '../frameTimes';

// How long one typed character takes to reach the screen in the editor (key press to the next
// painted frame, as the browser sees it), in a small document and in a document of 1 MB, and in a
// document with no, a few hundred and a few thousand resolved markers; and beside a chart, in a cell
// of a 1,000- and a 10,000-row table and in a calculation line, each beside CodeMirror 6 alone on the
// same text with their ratios side by side. Prints the median and the 95th percentile of each;
// nothing is asserted about them.

const KEYSTROKES = 150;

function markdownOfSize(bytes: number): string {
  const section = (n: number) =>
    `## Section ${n}\n\nA paragraph with **bold**, *italic*, \`code\` and a [link](https://example.org/${n}).\n\n` +
    `- first item\n- second item with more words in it\n  - nested item\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n`;
  let text = '---\ntitle: Large\n---\n# Large document\n\n';
  for (let n = 1; text.length < bytes; n += 1) text += section(n);
  return text;
}

async function keystrokeTimes(page: Page, file: string): Promise<number[]> {
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const content = page.locator('.cm-content');
  await expect(content).toBeVisible();
  await content.click();
  await page.keyboard.press('Control+End');
  return keystrokeFrameTimes(page, KEYSTROKES);
}

test('typing in a small document and in a document of 1 MB, the latter beside CodeMirror 6 alone', async ({ page, browser }) => {
  test.setTimeout(300_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-typing-'));
  try {
    const small = path.join(folder, 'small.md');
    const large = path.join(folder, 'large.md');
    const largeText = markdownOfSize(1_000_000);
    writeFileSync(small, markdownOfSize(2_000));
    writeFileSync(large, largeText);
    const smallTimes = await keystrokeTimes(page, small);
    const largeTimes = await keystrokeTimes(page, large);
    // CodeMirror alone on the same text, typing at its end as the program's editor does.
    const plainTimes = await bareTimes(browser, await editorScript('bareEditor'), largeText, '\u0000', KEYSTROKES);
    console.log(summary('typing, 2 kB document', smallTimes, 'keystrokes'));
    console.log(summary('typing, 1 MB document, Ostrel editor', largeTimes, 'keystrokes'));
    console.log(summary('typing, 1 MB document, CodeMirror 6 alone', plainTimes, 'keystrokes'));
    console.log(`ratio Ostrel / CodeMirror 6 alone, 1 MB document: median ${ratioAt(largeTimes, plainTimes, 0.5)}, p95 ${ratioAt(largeTimes, plainTimes, 0.95)}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

const MARKED_DOCUMENT_ID = 'doc_0123456789b1';

/** Highlights stored as the page stores them, spread evenly over the text (each covering a word). */
function storedHighlights(count: number, textLength: number): string {
  const markers: Record<string, unknown> = {};
  // The last one ends near the end of the text, where the typing happens.
  const step = (textLength - 250) / Math.max(1, count - 1);
  for (let index = 0; index < count; index += 1) {
    const from = 100 + Math.floor(index * step);
    markers[`bench-${index}`] = {
      id: `bench-${index}`,
      documentId: MARKED_DOCUMENT_ID,
      source: { type: 'user' },
      semantics: index % 2 === 0 ? 'annotation' : 'assessment',
      target: { type: 'range', from, to: from + 6 },
      color: '#3b82f6',
      ...(index % 2 === 0 ? {} : { status: 'yellow' }),
      comment: `Note ${index}`,
    };
  }
  return JSON.stringify({ state: { markers }, version: 1 });
}

test('typing in a document with no, a few hundred and a few thousand markers', async ({ browser }) => {
  test.setTimeout(180_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-markers-'));
  try {
    const text = markdownOfSize(200_000).replace('---\ntitle: Large\n---', `---\nid: ${MARKED_DOCUMENT_ID}\ntitle: Large\n---`);
    const file = path.join(folder, 'marked.md');
    for (const count of [0, 300, 3000]) {
      writeFileSync(file, text);
      // A page of its own, with the markers in local storage before the page's scripts run.
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.addInitScript((value) => localStorage.setItem('ostrel-markers-v2', value), storedHighlights(count, text.length));
      const times = await keystrokeTimes(page, file);
      const drawn = await page.locator('.cm-marker-annotation, .cm-marker-assessment').count();
      console.log(`${summary(`typing, 200 kB document, ${count} markers`, times, 'keystrokes')} (${drawn} marks drawn in view)`);
      await context.close();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

const TABLE_ROWS = [1_000, 10_000] as const;
const CHARTS = 6;
const CALCULATION_LINES = 3000;
const TABLE_KEYSTROKES = 100;

/** A large table, several charts and a few thousand calculation lines (the first chart and the large table on the first screen). */
function tablesDocument(rows: number): string {
  const chart = (n: number) => `## Chart ${n}\n\n\`\`\`mermaid\npie title Share ${n}\n  "First" : ${n}\n  "Second" : ${n + 1}\n\`\`\`\n\nBeside chart ${n}.\n\n`;
  let text = `# Tables\n\n${chart(1)}| Item | Amount | Note |\n|---|---:|---|\n`;
  for (let row = 1; row <= rows; row += 1) text += `| item ${row} | ${row * 3} | **note** ${row} |\n`;
  text += '\n';
  for (let n = 2; n <= CHARTS; n += 1) text += `${chart(n)}| a | b |\n|---|---|\n| ${n} | x |\n| ${n + 1} | y |\n\n`;
  text += '## Calculations\n\n';
  for (let line = 1; line <= CALCULATION_LINES; line += 1) text += line === 1 ? '$v1 = 1\n' : `$v${line} = $v${line - 1} + ${line}\n`;
  return `${text}$ $v${CALCULATION_LINES} * 2`;
}

type Place = 'chart' | 'cell' | 'calculation';

const PLACES: readonly { readonly place: Place; readonly needle: string; readonly rows: readonly number[] }[] = [
  { place: 'chart', needle: 'Beside chart 1.', rows: TABLE_ROWS },
  { place: 'cell', needle: '| item 1', rows: TABLE_ROWS },
  { place: 'calculation', needle: `$ $v${CALCULATION_LINES} * 2`, rows: [TABLE_ROWS[0]] },
];

const placeLabel = (place: Place, rows: number): string =>
  place === 'chart' ? `beside a chart, above a ${rows}-row table` : place === 'cell' ? `in a cell of a ${rows}-row table` : `in a calculation line, below a ${rows}-row table`;

/** The times of typing at a place in the program's editor. */
async function ostrelTimes(browser: Browser, file: string, place: Place, needle: string): Promise<number[]> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  await expect(page.locator('.cm-table-widget').first()).toBeVisible();
  if (place === 'cell') {
    await page.locator('.cm-table-widget [data-cell-row="0"][data-cell-col="0"]').first().click();
    await page.keyboard.press('End');
  } else if (place === 'calculation') {
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
  } else {
    await page.locator('.cm-line', { hasText: needle }).first().click();
    await page.keyboard.press('End');
  }
  const times = await keystrokeFrameTimes(page, TABLE_KEYSTROKES);
  await context.close();
  return times;
}

/** The time at quantile `q` of `times`. */
const timeAt = (times: readonly number[], q: number) => [...times].sort((a, b) => a - b)[Math.min(times.length - 1, Math.floor(times.length * q))]!;
const ratioAt = (ours: readonly number[], plain: readonly number[], q: number) => (timeAt(ours, q) / timeAt(plain, q)).toFixed(2);

/** The times of typing at the same place in CodeMirror 6 alone with GFM, on the same text (a needle the text lacks: at its end). */
async function bareTimes(browser: Browser, script: string, text: string, needle: string, keystrokes = TABLE_KEYSTROKES): Promise<number[]> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const bare = await context.newPage();
  await bare.setContent('<!doctype html><html><body style="margin:0"><div id="host" style="height:800px;display:flex"></div></body></html>');
  await bare.addStyleTag({ content: '#host .cm-editor { flex: 1; height: 800px; } #host .cm-content { max-width: 760px; margin: 0 auto; }' });
  await bare.addScriptTag({ content: script });
  await bare.evaluate((doc) => window.startBareEditor(doc, true), text);
  await bare.evaluate((at) => window.placeBareCaret(at), needle);
  const times = await keystrokeFrameTimes(bare, keystrokes);
  await context.close();
  return times;
}

test('typing beside a chart, in a cell of a 1,000- and a 10,000-row table and in a calculation line, beside CodeMirror 6 alone', async ({ browser }) => {
  test.setTimeout(3_600_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-tables-'));
  try {
    const script = await editorScript('bareEditor');
    const results: { label: string; ostrel: number[]; plain: number[] }[] = [];
    for (const rows of TABLE_ROWS) {
      const text = tablesDocument(rows);
      const file = path.join(folder, `tables-${rows}.md`);
      for (const { place, needle, rows: counts } of PLACES) {
        if (!counts.includes(rows)) continue;
        writeFileSync(file, text);
        // The two editors one after the other, so that both see the machine in the same state.
        const ostrel = await ostrelTimes(browser, file, place, needle);
        const plain = await bareTimes(browser, script, text, needle);
        results.push({ label: placeLabel(place, rows), ostrel, plain });
      }
    }
    for (const { label, ostrel, plain } of results) {
      console.log(summary(`typing ${label}, Ostrel editor`, ostrel, 'keystrokes'));
      console.log(summary(`typing ${label}, CodeMirror 6 alone`, plain, 'keystrokes'));
    }
    console.log('ratio Ostrel / CodeMirror 6 alone        median   p95');
    for (const { label, ostrel, plain } of results) {
      console.log(`  ${label.padEnd(48)} ${ratioAt(ostrel, plain, 0.5).padStart(6)} ${ratioAt(ostrel, plain, 0.95).padStart(6)}`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
