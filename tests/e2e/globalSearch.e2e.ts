import { expect, test, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';

// The workspace search in the Explorer's box, in text mode (indexing is off in a new data folder):
// file names at once, content lines from the back end's search with the query marked, and a hit
// that opens its document at the line.

let scratch: string;
let workspace: string;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-search-'));
  workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  writeFileSync(path.join(workspace, 'lease.md'), '# Lease\n\nThe tenant pays the RENT on the first day.\n\nNothing else here.\n');
  writeFileSync(path.join(workspace, 'rent-roll.md'), '# Units\n\nUnit 4 is empty.\n');
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

async function openWithWorkspace(page: Page) {
  await page.goto(await backend.pageAddress());
  const explorer = page.getByTestId('explorer');
  await explorer.getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByRole('treeitem', { name: 'lease.md', exact: true })).toBeVisible();
}

test('a text search shows matching file names and marked content lines, and a hit opens its document at the line', async ({ page }) => {
  await openWithWorkspace(page);
  const box = page.getByRole('searchbox', { name: 'Search workspace' });
  // No model of this data folder is an embedding model: the mode button says so and offers one.
  const mode = page.getByTestId('search-mode');
  await expect(mode).toHaveAttribute('title', 'Semantic search needs an embeddings model');
  await mode.click();
  await expect(page.getByRole('note')).toContainText('Semantic search needs an embeddings model.Download (bge-m3, ~468 MB)Text search still works without it.');
  await mode.click();
  await expect(page.getByRole('note')).toHaveCount(0);

  await box.fill('rent');
  const results = page.getByTestId('search-results');
  await expect(results.getByRole('heading', { name: 'Files (1)' })).toBeVisible();
  await expect(results.getByRole('button', { name: /rent-roll\.md/ })).toBeVisible();
  await expect(results.getByRole('heading', { name: 'Content (1)' })).toBeVisible();
  const hit = results.getByTestId('search-hit');
  await expect(hit).toHaveCount(1);
  await expect(hit.locator('mark')).toHaveText(['RENT']);
  await expect(hit).toContainText('lease:3');
  await expect(hit).toHaveAttribute('title', path.join(workspace, 'lease.md'));
  // The tree is hidden while the box holds text.
  await expect(page.getByRole('tree', { name: 'Workspace files' })).toBeHidden();

  await hit.click();
  await expect(page.getByRole('tab', { name: /lease\.md/ })).toHaveAttribute('aria-selected', 'true');
  await expect(page.locator('.cm-activeLine')).toContainText('The tenant pays the RENT on the first day.');

  await box.fill('zzzz-nothing');
  await expect(results).toContainText('No files match "zzzz-nothing"');
  await page.getByRole('button', { name: 'Clear search' }).click();
  await expect(box).toHaveValue('');
  await expect(page.getByRole('treeitem', { name: 'lease.md', exact: true })).toBeVisible();
});

test('the focus shortcut shows the Explorer and puts the caret in the box', async ({ page }) => {
  await openWithWorkspace(page);
  await page.getByRole('treeitem', { name: 'lease.md', exact: true }).click();
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+Shift+F');
  await expect(page.getByRole('searchbox', { name: 'Search workspace' })).toBeFocused();
});

test('"/search" in the omnibox opens the search with its query and finds a line of another file', async ({ page }) => {
  await openWithWorkspace(page);
  await page.getByRole('treeitem', { name: 'rent-roll.md', exact: true }).click();
  await expect(page.locator('.cm-content')).toContainText('Unit 4 is empty.');
  const message = page.getByRole('textbox', { name: 'Message' });
  await message.fill('/sea');
  await expect(page.getByRole('listbox', { name: 'Commands' }).getByRole('option', { name: /\/search/ })).toBeVisible();
  await message.fill('/search  tenant pays ');
  await message.press('Enter');
  const box = page.getByRole('searchbox', { name: 'Search workspace' });
  await expect(box).toHaveValue('tenant pays');
  await expect(box).toBeFocused();
  const hit = page.getByTestId('search-results').getByTestId('search-hit');
  await expect(hit).toHaveCount(1);
  await expect(hit).toContainText('lease:3');
  await expect(message).toHaveValue('');
});
