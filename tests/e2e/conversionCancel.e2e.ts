import { expect, test, type Page } from '@playwright/test';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { convertingChildren } from './conversionChildren';

// A conversion's notification offers Cancel while it runs: pressed, the conversion ends at once,
// its child with it, and nothing is written. Conversions side by side each keep a notice and a
// Cancel of their own, and one waiting for its turn says so; a preview's rendering has its Cancel
// too. The back end is the test flavour, whose conversion of a file named "stall-me..." never ends
// by itself, and which runs one conversion at a time here.

let backend: Backend;
let folders: BackendFolders;
let documents: string;

test.beforeEach(async () => {
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-cancel-'));
  backend = await startBackend(folders, 0, {
    env: { OSTREL_TEST_CONVERSION_STALL: 'stall-me', OSTREL_TEST_CONVERSION_STALL_LIMIT_MS: '3600000', OSTREL_TEST_CONVERSION_SLOTS: '1' },
  });
});

test.afterEach(async () => {
  await backend?.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

async function openPreview(page: Page, file: string) {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(folders, [file]);
  await expect(page.getByTestId('file-preview')).toBeVisible();
}

test('the Cancel of a conversion in progress ends it and its child, and writes nothing', async ({ page }) => {
  const source = path.join(documents, 'stall-me.html');
  writeFileSync(source, '<p>Never converted.</p>');
  await openPreview(page, source);
  await page.getByTestId('convert-call-to-action').getByRole('button', { name: 'Convert to Markdown' }).click();
  await expect(page.getByText('Converting document...')).toBeVisible();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(1);

  await page.getByRole('button', { name: 'Cancel' }).click();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(0);
  await expect(page.getByText('Converting document...')).toHaveCount(0);
  await expect(page.getByText(/Conversion failed/)).toHaveCount(0);
  expect(existsSync(path.join(documents, 'stall-me.md'))).toBe(false);
});

test('two conversions each keep their own notice and Cancel, and the one behind says it waits for its turn', async ({ page }) => {
  const first = path.join(documents, 'stall-me-first.html');
  const second = path.join(documents, 'stall-me-second.html');
  writeFileSync(first, '<p>First.</p>');
  writeFileSync(second, '<p>Second.</p>');
  await openPreview(page, first);
  const convert = page.getByTestId('convert-call-to-action').getByRole('button', { name: 'Convert to Markdown' });
  await convert.click();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(1);
  openInRunningBackend(folders, [second]);
  await expect(page.getByRole('tab', { name: /stall-me-second\.html/ })).toHaveAttribute('aria-selected', 'true');
  await convert.click();

  const notice = (name: string) => page.locator('[data-sonner-toast]').filter({ hasText: name });
  await expect(notice('stall-me-first.html')).toContainText('Converting document...');
  await expect(notice('stall-me-second.html')).toContainText('Waiting for its turn: 1 other conversion is running');

  // The first's Cancel ends the first alone: the second's turn comes, and its notice stays. (The
  // notices stack, the latest in front; the pointer over them spreads them out.)
  await notice('stall-me-second.html').hover();
  await notice('stall-me-first.html').getByRole('button', { name: 'Cancel' }).click();
  await expect(notice('stall-me-first.html')).toHaveCount(0);
  await expect(notice('stall-me-second.html')).not.toContainText('Waiting');
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(1);

  await notice('stall-me-second.html').getByRole('button', { name: 'Cancel' }).click();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(0);
  await expect(notice('stall-me-second.html')).toHaveCount(0);
  await expect(page.getByText(/Conversion failed/)).toHaveCount(0);
  expect(existsSync(path.join(documents, 'stall-me-first.md'))).toBe(false);
  expect(existsSync(path.join(documents, 'stall-me-second.md'))).toBe(false);
});

test('a preview being rendered has its Cancel, which ends its child, and it can be shown again', async ({ page }) => {
  const source = path.join(documents, 'stall-me.rtf');
  writeFileSync(source, '{\\rtf1\\ansi Never rendered.\\par}');
  await openPreview(page, source);
  const pane = page.getByTestId('file-preview');
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(1);
  await pane.getByRole('button', { name: 'Cancel' }).click();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(0);
  await expect(pane.getByRole('alert')).toContainText('Preview cancelled');

  await pane.getByRole('button', { name: 'Show preview' }).click();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(1);
  await pane.getByRole('button', { name: 'Cancel' }).click();
  await expect.poll(() => convertingChildren(folders.dataDir).length).toBe(0);
});
