import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageAddress } from './pageAddress';
import { openInRunningBackend, sharedFolders } from './backend';
import { fixmeWithout } from './backendCommands';

// Files opened in tabs, saved with the shortcut, protected against changes made by other programs,
// and restored after a reload. The files are handed over as a second launch of the program does.

const FILE_COMMANDS = ['read_document_file', 'get_file_info', 'save_document_file', 'peek_or_generate_document_id', 'index_file'];

let folder: string;

test.beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-docs-'));
});

test.afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

function writeDocument(name: string, text: string): string {
  const file = path.join(folder, name);
  writeFileSync(file, text);
  return file;
}

async function openFile(page: Page, file: string) {
  await page.goto(await pageAddress());
  await fixmeWithout(page, FILE_COMMANDS);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(sharedFolders(), [file]);
  const content = page.locator('.cm-content');
  await expect(content).toBeVisible();
  return content;
}

test('a file opens in a tab, and Ctrl+S writes the typed text to disk under its front matter', async ({ page }) => {
  const file = writeDocument('notes.md', '---\nid: doc_0123456789ab\ntitle: Notes\n---\nFirst line.\n');
  const content = await openFile(page, file);
  await expect(content).toContainText('First line.');
  await expect(page.getByRole('tab', { name: /notes\.md/ })).toHaveAttribute('aria-selected', 'true');

  await content.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('Second line.');
  await expect(page.getByTestId('window-title')).toContainText('•');
  await page.keyboard.press('Control+S');

  await expect.poll(() => readFileSync(file, 'utf8')).toContain('Second line.');
  const saved = readFileSync(file, 'utf8');
  expect(saved.startsWith('---\nid: doc_0123456789ab\ntitle: Notes\n---\n')).toBe(true);
  await expect(page.getByTestId('window-title')).not.toContainText('•');
});

test('a save after another program changed the file asks first and keeps the other text until told', async ({ page }) => {
  const file = writeDocument('shared.md', '---\nid: doc_0123456789ac\n---\nOriginal.\n');
  const content = await openFile(page, file);
  await expect(content).toContainText('Original.');
  await content.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('Mine.');
  writeFileSync(file, '---\nid: doc_0123456789ac\n---\nTheirs.\n');

  await page.keyboard.press('Control+S');
  const dialog = page.getByRole('alertdialog', { name: 'File Changed' });
  await expect(dialog).toContainText('This file was modified outside the editor. What would you like to do?');
  expect(readFileSync(file, 'utf8')).toContain('Theirs.');

  await dialog.getByRole('button', { name: 'Reload from disk' }).click();
  await expect(content).toContainText('Theirs.');
  await expect(content).not.toContainText('Mine.');
});

test('the open tabs and the active one come back after a reload', async ({ page }) => {
  const first = writeDocument('one.md', '---\nid: doc_0123456789ad\n---\nOne.\n');
  const second = writeDocument('two.md', '---\nid: doc_0123456789ae\n---\nTwo.\n');
  const content = await openFile(page, first);
  await expect(content).toContainText('One.');
  openInRunningBackend(sharedFolders(), [second]);
  await expect(content).toContainText('Two.');

  await page.reload();
  await expect(page.getByRole('tab', { name: /one\.md/ })).toBeVisible();
  await expect(page.getByRole('tab', { name: /two\.md/ })).toHaveAttribute('aria-selected', 'true');
  await expect(page.locator('.cm-content')).toContainText('Two.');
});

test('a list ended with Enter on an empty item is saved as a list followed by its own paragraph', async ({ page }) => {
  const file = writeDocument('list.md', '---\nid: doc_0123456789af\n---\n');
  const content = await openFile(page, file);
  await content.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('- one');
  await page.keyboard.press('Enter');
  await page.keyboard.type('two');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('After the list.');
  await page.keyboard.press('Control+S');

  // A paragraph written straight under the last item would continue that item in the file.
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('After the list.');
  expect(readFileSync(file, 'utf8')).toMatch(/\n- one\n- two\n\nAfter the list\.\n?$/);
  await page.reload();
  const lines = page.locator('.cm-content .cm-line');
  await expect(lines.nth(0)).toContainText('one');
  await expect(lines.nth(2)).toHaveText('');
  await expect(lines.nth(3)).toHaveText('After the list.');
});
