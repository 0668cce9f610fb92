import { expect, test, type Locator } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { pageAddress } from './pageAddress';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, sharedFolders, startBackend } from './backend';

// A right-to-left paragraph reads right to left, in the editor and in the exported HTML page: each
// block takes the direction of its first strong character, so an Arabic or Hebrew sentence ends with
// its full stop at its left end, and a left-to-right one beside it is left as it was.

const PARAGRAPHS = { arabic: 'هذه جملة عربية.', hebrew: 'זה משפט בעברית.', english: 'This is English.' } as const;
const DOCUMENT = `# ${PARAGRAPHS.hebrew}\n\n${PARAGRAPHS.arabic}\n\n${PARAGRAPHS.english}\n`;

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-rtl-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

/** The block's direction, and whether its last character (the full stop) stands left of its first. */
async function layoutOf(block: Locator): Promise<{ direction: string; stopOnTheLeft: boolean }> {
  return block.evaluate((element) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const texts: Text[] = [];
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) if ((node as Text).data.trim() !== '') texts.push(node as Text);
    const box = (node: Text, offset: number) => {
      const range = document.createRange();
      range.setStart(node, offset);
      range.setEnd(node, offset + 1);
      return range.getBoundingClientRect();
    };
    const first = texts[0]!;
    const last = texts[texts.length - 1]!;
    const start = first.data.search(/\S/);
    const end = last.data.trimEnd().length - 1;
    return { direction: getComputedStyle(element).direction, stopOnTheLeft: box(last, end).left < box(first, start).left };
  });
}

const expected = { arabic: { direction: 'rtl', stopOnTheLeft: true }, hebrew: { direction: 'rtl', stopOnTheLeft: true }, english: { direction: 'ltr', stopOnTheLeft: false } };

test('each line of the editor reads in the direction of its first strong character', async ({ page }) => {
  const file = path.join(folder, 'directions.md');
  writeFileSync(file, DOCUMENT);
  await page.goto(await pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const lines = page.locator('.cm-content .cm-line');
  for (const [name, text] of Object.entries(PARAGRAPHS)) {
    const line = lines.filter({ hasText: text });
    await expect(line).toHaveCount(1);
    expect(await layoutOf(line), name).toEqual(expected[name as keyof typeof PARAGRAPHS]);
  }
});

test('each block of the exported HTML page reads in the direction of its first strong character', async ({ page }) => {
  const backend = await startBackend(makeFolders());
  try {
    const html = (await invokeCommand(backend, 'export_to_html', { content: DOCUMENT, title: PARAGRAPHS.hebrew, includeMetadata: true })) as string;
    const file = path.join(folder, 'directions.html');
    writeFileSync(file, html);
    await page.goto(pathToFileURL(file).href);
    for (const [name, text] of Object.entries(PARAGRAPHS)) {
      const block = page.locator('body > h1, body > p').filter({ hasText: text });
      await expect(block).toHaveCount(1);
      expect(await layoutOf(block), name).toEqual(expected[name as keyof typeof PARAGRAPHS]);
    }
    expect(await layoutOf(page.locator('.export-meta h1'))).toEqual(expected.hebrew);
  } finally {
    await backend.stop();
    removeFolders(backend.folders);
  }
});
