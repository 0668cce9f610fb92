import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress } from '../../tests/e2e/pageAddress';
import { openInRunningBackend, sharedFolders } from '../../tests/e2e/backend';
import { keystrokeFrameTimes, summary } from '../frameTimes';

// How long one typed character takes to reach the screen in the editor (key press to the next
// painted frame, as the browser sees it), in a small document and in a document of 1 MB, and in a
// document with no, a few hundred and a few thousand resolved markers. Prints the median and the
// 95th percentile of each; nothing is asserted about them.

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

test('typing in a small document and in a document of 1 MB', async ({ page }) => {
  test.setTimeout(120_000);
  const folder = mkdtempSync(path.join(tmpdir(), 'ostrel-bench-typing-'));
  try {
    const small = path.join(folder, 'small.md');
    const large = path.join(folder, 'large.md');
    writeFileSync(small, markdownOfSize(2_000));
    writeFileSync(large, markdownOfSize(1_000_000));
    const smallTimes = await keystrokeTimes(page, small);
    const largeTimes = await keystrokeTimes(page, large);
    console.log(summary('typing, 2 kB document', smallTimes, 'keystrokes'));
    console.log(summary('typing, 1 MB document', largeTimes, 'keystrokes'));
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
