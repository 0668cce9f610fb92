import { expect, test, type Locator, type Page } from '@playwright/test';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress } from './pageAddress';
import { openInRunningBackend, sharedFolders } from './backend';
import { fixmeWithout } from './backendCommands';
import { docxPackage, docxParagraph, docxPicture, pdfWithPages } from './documentFixtures';

// Foreign files open in a read-only preview: HTML inside a sandboxed frame that runs no script and
// loads nothing, pictures up to their size limit, and a notice for the legacy Word format.

const PREVIEW_COMMANDS = ['read_document_file', 'read_binary_file', 'find_converted_markdown', 'reveal_in_finder'];

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-previews-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

function writeFile(name: string, content: string | Buffer): string {
  const file = path.join(folder, name);
  writeFileSync(file, content);
  return file;
}

async function openPreview(page: Page, file: string) {
  await page.goto(await pageAddress());
  await fixmeWithout(page, PREVIEW_COMMANDS);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  await expect(page.getByTestId('file-preview')).toBeVisible();
}

// A 1×1 PNG; bytes after its end chunk are ignored by decoders, which lets a test choose the size.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
const pngOfSize = (size: number) => Buffer.concat([PIXEL, Buffer.alloc(size - PIXEL.length)]);

test('an HTML file shows its markup in the frame, its script does not run and its web picture stays broken', async ({ page }) => {
  const html = writeFile(
    'page.html',
    '<html><head><title>Original</title></head><body><h1 id="head">Hello preview</h1>' +
      '<img id="remote" src="https://example.com/picture.png" alt="remote">' +
      '<script>document.title = "ran"; document.getElementById("head").textContent = "script ran";</script></body></html>',
  );
  await openPreview(page, html);
  const frameElement = page.getByTestId('preview-frame');
  await expect(frameElement).toHaveAttribute('sandbox', '');
  await expect(frameElement).toHaveAttribute('title', 'Document preview');
  const frame = page.frameLocator('[data-testid="preview-frame"]');
  await expect(frame.locator('#head')).toHaveText('Hello preview');
  const inner = page.frames().find((candidate) => candidate !== page.mainFrame())!;
  expect(await inner.title()).toBe('Original');
  await expect.poll(() => frame.locator('#remote').evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth)).toBe(0);
  // The preview's document never ran in the page itself either.
  expect(await page.evaluate(() => document.title)).not.toBe('ran');
  // HTML can be converted: the call to action stands beside the preview instead of the chat.
  await expect(page.getByTestId('convert-call-to-action')).toContainText('Convert to Markdown to start working with AI');
});

test('a .doc file gets the legacy notice and no convert button', async ({ page }) => {
  const doc = writeFile('old.doc', 'not really a Word file');
  await openPreview(page, doc);
  await expect(page.getByTestId('unsupported-file')).toContainText("The legacy .doc format isn't supported.");
  await expect(page.getByTestId('unsupported-file')).toContainText('Save the file as .docx in Word or LibreOffice, then re-import.');
  await expect(page.getByRole('button', { name: 'Show in File Manager' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Convert to Markdown' })).toHaveCount(0);
  await expect(page.getByTestId('convert-call-to-action')).toHaveCount(0);
});

test('a picture of exactly 25 MiB is shown and one byte more is refused', async ({ page }) => {
  test.setTimeout(120_000);
  const limit = 26_214_400;
  const fits = writeFile('fits.png', pngOfSize(limit));
  await openPreview(page, fits);
  await expect(page.getByTestId('image-caption')).toContainText('1 × 1 px · 25.0 MB', { timeout: 60_000 });
  const tooLarge = writeFile('large.png', pngOfSize(limit + 1));
  openInRunningBackend(sharedFolders(), [tooLarge]);
  await expect(page.getByRole('alert')).toContainText('Image is too large to preview (over 25 MB)', { timeout: 60_000 });
  await expect(page.getByRole('alert')).toContainText('Unable to load image');
});

test('converting an HTML file writes its Markdown copy beside it and opens it; the source then offers "Open Markdown"', async ({ page }) => {
  const html = writeFile('notes.html', '<html><head><title>Meeting notes</title></head><body><h1>Meeting notes</h1><p>First point.</p></body></html>');
  await openPreview(page, html);
  await fixmeWithout(page, ['convert_for_import', 'save_document_file', 'file_exists', 'parse_document_file']);
  await page.getByTestId('convert-call-to-action').getByRole('button', { name: 'Convert to Markdown' }).click();
  const copy = path.join(folder, 'notes.md');
  await expect.poll(() => existsSync(copy)).toBe(true);
  expect(readFileSync(copy, 'utf8')).toContain('First point.');
  await expect(page.getByText('Converted to notes.md')).toBeVisible();
  await expect(page.getByRole('tab', { name: /notes\.md/ })).toHaveAttribute('aria-selected', 'true');
  await expect(page.locator('.cm-content')).toContainText('First point.');
  // The copy knows its source, and the source its copy.
  await expect(page.getByRole('button', { name: 'View Source' })).toBeVisible();
  await page.getByRole('button', { name: 'View Source' }).click();
  await expect(page.getByTestId('convert-call-to-action').getByRole('button', { name: 'Open Markdown' })).toBeVisible();
});

test('a CSV file opens in the grid, and an edited cell is written back with its delimiter and line end', async ({ page }) => {
  const csv = writeFile('table.csv', 'a;b\nx;1\n');
  await page.goto(await pageAddress());
  await fixmeWithout(page, ['read_document_file', 'save_document_file']);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [csv]);
  const grid = page.getByTestId('csv-view');
  await expect(grid.getByRole('columnheader', { name: 'a' })).toBeVisible();
  await expect(grid.getByRole('columnheader', { name: 'b' })).toBeVisible();
  await grid.getByRole('gridcell', { name: '1', exact: true }).dblclick();
  await page.keyboard.type('42');
  await page.keyboard.press('Enter');
  await expect(page.getByText('Cell B1')).toBeVisible();
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(csv, 'utf8')).toBe('a;b\nx;42\n');
});

test('two web-import links ask one after the other, and declining imports nothing', async ({ page }) => {
  await page.goto(await pageAddress());
  await fixmeWithout(page, ['drain_pending_deeplink_imports', 'confirm_deeplink_import']);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  const answers: string[] = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/ipc/confirm_deeplink_import') answers.push(request.postData() ?? '');
  });
  const link = (name: string) => `ostrel://import?url=${encodeURIComponent(`https://example.org/${name}.pdf`)}`;
  openInRunningBackend(sharedFolders(), [link('first'), link('second')]);
  const dialog = page.getByRole('alertdialog', { name: 'Import from the web?' });
  await expect(dialog).toContainText('A link wants Ostrel to import a document from: example.org/first.pdf. Only continue if you trust this source.');
  await expect(dialog.getByRole('button', { name: 'Import' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(dialog).toContainText('example.org/second.pdf');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => answers.map((body) => (JSON.parse(body) as { approved: boolean }).approved)).toEqual([false, false]);
  await expect(page.getByRole('tab')).toHaveCount(0);
});

test('re-converting a copy from its source keeps its id, title and category', async ({ page }) => {
  writeFile('notes.html', '<html><head><title>Fresh title</title></head><body><h1>Fresh</h1><p>New text.</p></body></html>');
  const copy = writeFile('notes.md', '---\nid: doc_0000000keep1\ntitle: "Kept: title"\ncategory: "null"\nsource_file: notes.html\n---\nOld text.\n');
  await page.goto(await pageAddress());
  await fixmeWithout(page, ['convert_for_import', 'save_document_file', 'file_exists', 'parse_document_file']);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [copy]);
  await expect(page.locator('.cm-content')).toContainText('Old text.');
  await expect(page.getByRole('button', { name: 'View Source' })).toHaveAttribute('title', 'View original notes.html');
  await page.getByRole('button', { name: 'Re-convert' }).click();
  const dialog = page.getByRole('alertdialog', { name: 'Re-convert from Source' });
  await dialog.getByRole('button', { name: 'Re-convert' }).click();
  await expect.poll(() => readFileSync(copy, 'utf8')).toContain('New text.');
  const text = readFileSync(copy, 'utf8');
  expect(text).toContain('id: doc_0000000keep1\n');
  expect(text).toContain('title: "Kept: title"\n');
  expect(text).toContain('category: "null"\n');
  expect(text).not.toContain('Old text.');
  await expect(page.getByText('Re-converted from notes.html')).toBeVisible();
  await expect(page.locator('.cm-content')).toContainText('New text.');
});

test('a PDF reopens at the scroll offset where it was left', async ({ page }) => {
  const pdf = writeFile('long.pdf', pdfWithPages(30));
  const other = writeFile('other.md', '# Other\n');
  await openPreview(page, pdf);
  const preview = page.getByTestId('file-preview');
  await expect(preview.getByText('30 pages')).toBeVisible();
  await expect(preview.locator('[data-page="1"] .react-pdf__Page__textContent')).toContainText('Page 1');
  await preview.evaluate((element) => element.scrollTo({ top: 6000 }));
  // The offset is kept half a second after the last scroll.
  await page.waitForTimeout(900);
  const left = await topPage(preview);
  expect(Number(left)).toBeGreaterThan(1);
  openInRunningBackend(sharedFolders(), [other]);
  await expect(page.locator('.cm-content')).toContainText('Other');
  openInRunningBackend(sharedFolders(), [pdf]);
  await expect(preview.getByText('30 pages')).toBeVisible();
  // Where the reader was, not a number of pixels: while pages above the view are still being drawn
  // their heights change, and the browser keeps what is in view in place by moving the offset.
  await expect.poll(() => topPage(preview), { timeout: 30_000 }).toBe(left);
});

/** The number of the page at the top of the preview's view. */
function topPage(preview: Locator): Promise<string | null> {
  return preview.evaluate((element) => {
    const top = element.getBoundingClientRect().top;
    for (const shown of Array.from(element.querySelectorAll('[data-page]'))) {
      if (shown.getBoundingClientRect().bottom > top + 1) return shown.getAttribute('data-page');
    }
    return null;
  });
}

test('a DOCX whose style name holds markup shows it as style text, not as elements of the preview', async ({ page }) => {
  const breakout = 'x&lt;/style&gt;&lt;h1&gt;Injected&lt;/h1&gt;&lt;style&gt;';
  const docx = writeFile(
    'styled.docx',
    await docxPackage({
      styles: `<w:style w:type="paragraph" w:styleId="${breakout}"><w:name w:val="${breakout}"/><w:rPr><w:b/></w:rPr></w:style>`,
      body: docxParagraph('Visible paragraph', breakout),
    }),
  );
  await openPreview(page, docx);
  await expect(page.getByTestId('preview-frame')).toHaveAttribute('title', 'DOCX preview');
  const frame = page.frameLocator('[data-testid="preview-frame"]');
  await expect(frame.getByText('Visible paragraph')).toBeVisible();
  // The style's markup stays inside its style element, defused, and became no element of its own.
  await expect(frame.locator('h1')).toHaveCount(0);
  const styleTexts = await frame.locator('style').evaluateAll((styles) => styles.map((style) => style.textContent ?? ''));
  expect(styleTexts.some((text) => text.includes('<\\/style><h1>injected<\\/h1>'))).toBe(true);
  expect(styleTexts.some((text) => /<\/style/i.test(text))).toBe(false);
});

test('converting a DOCX with a picture writes the copy, puts the picture in its assets and opens it', async ({ page }) => {
  const docx = writeFile(
    'report.docx',
    await docxPackage({
      body: docxParagraph('Quarterly report') + docxPicture('rIdImage1', 'A chart') + docxParagraph('After the picture.'),
      media: [{ name: 'chart.png', bytes: PIXEL }],
    }),
  );
  await openPreview(page, docx);
  await fixmeWithout(page, ['convert_for_import', 'save_document_file', 'commit_import_assets']);
  await expect(page.frameLocator('[data-testid="preview-frame"]').getByText('Quarterly report')).toBeVisible();
  await page.getByTestId('convert-call-to-action').getByRole('button', { name: 'Convert to Markdown' }).click();
  const copy = path.join(folder, 'report.md');
  await expect.poll(() => existsSync(copy)).toBe(true);
  await expect(page.getByText('Converted to report.md')).toBeVisible();
  const text = readFileSync(copy, 'utf8');
  expect(text).toContain('Quarterly report');
  expect(text).toContain('After the picture.');
  const reference = /!\[[^\]]*\]\(assets\/([^)]+)\)/.exec(text);
  expect(reference, text).not.toBeNull();
  const assets = path.join(folder, 'assets');
  await expect.poll(() => (existsSync(assets) ? readdirSync(assets) : [])).toContain(reference![1]);
  expect(readFileSync(path.join(assets, reference![1]!))).toEqual(PIXEL);
  await expect(page.getByRole('tab', { name: /report\.md/ })).toHaveAttribute('aria-selected', 'true');
  await expect(page.locator('.cm-content')).toContainText('After the picture.');
});

/** The relative brightness (0 to 1) of a computed "rgb(r, g, b)" colour. */
function brightness(colour: string): number {
  const [r, g, b] = (colour.match(/\d+(\.\d+)?/g) ?? ['0', '0', '0']).slice(0, 3).map(Number);
  return (0.2126 * r! + 0.7152 * g! + 0.0722 * b!) / 255;
}

test('a converted preview (RTF, drawn like OpenDocument text) takes the light theme\'s colours, dark text on a light page', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'light' });
  const rtf = writeFile('letter.rtf', '{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Helvetica;}}\\f0 Dear reader of the preview.\\par}');
  await openPreview(page, rtf);
  const frame = page.frameLocator('[data-testid="preview-frame"]');
  await expect(frame.locator('body')).toContainText('Dear reader of the preview.');
  const [text, background] = await frame.locator('body').evaluate((body) => [getComputedStyle(body).color, getComputedStyle(body).backgroundColor]);
  expect(brightness(background!)).toBeGreaterThan(0.8);
  expect(brightness(text!)).toBeLessThan(0.4);
});
