import { expect, test } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { downloadEmbeddingModelAndEnableIndexing, startEmbeddingHub } from './embeddingModel';
import type { HubFake } from './hubFake';

// Semantic search from a downloaded embedding model to a hit: the tiny model, served by the
// loopback hub as an embedding model, downloaded from its repository's dialog and made the search
// model in the Models section, lets the AI section switch indexing on; the Explorer's search then
// finds a passage by its own words (the tiny model's random weights still give identical text the
// closest vector) and opens the document there.

const PASSAGE = 'Goods are delivered to the address in the order.';

let scratch: string;
let folders: BackendFolders;
let hub: HubFake;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-semantic-'));
  const workspace = path.join(scratch, 'workspace');
  mkdirSync(workspace, { recursive: true });
  writeFileSync(path.join(workspace, 'terms.md'), `# Payment\n\nThe buyer pays within thirty days of the invoice date.\n\n# Delivery\n\n${PASSAGE}\n`);
  const dialogScript = path.join(scratch, 'dialogs.json');
  writeFileSync(dialogScript, JSON.stringify([{ path: workspace }]));
  hub = await startEmbeddingHub(scratch);
  folders = makeFolders();
  backend = await startBackend(folders, 0, { env: { ...hub.env, OSTREL_DIALOG_SCRIPT: dialogScript } });
});

test.afterEach(async () => {
  await backend.stop();
  await hub.stop();
  removeFolders(folders);
  rmSync(scratch, { recursive: true, force: true });
});

test('a downloaded embedding model switches semantic indexing on, and a semantic hit opens its passage', async ({ page }) => {
  test.setTimeout(300_000);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByRole('treeitem', { name: 'terms.md', exact: true })).toBeVisible();

  await downloadEmbeddingModelAndEnableIndexing(page);

  // A folder is added with its own indexing off; switching it on schedules its files.
  await page.getByRole('button', { name: 'Indexing disabled. Click to enable.' }).click();
  await expect(page.getByRole('button', { name: 'Indexing enabled. Click to disable.' })).toBeVisible({ timeout: 30_000 });

  await page.getByRole('treeitem', { name: 'terms.md', exact: true }).click();
  await expect(page.locator('.cm-activeLine')).toHaveText('Payment');

  const box = page.getByRole('searchbox', { name: 'Search workspace' });
  const hit = page.getByTestId('search-results').getByTestId('search-hit').filter({ hasText: PASSAGE });
  // The query is sent again until the passage has its vector.
  await expect(async () => {
    await box.fill('');
    await box.fill(PASSAGE);
    await expect(hit.first()).toBeVisible({ timeout: 10_000 });
  }).toPass({ timeout: 90_000 });

  // The passage is the document's one chunk (its two short sections together): the hit takes the
  // caret from the end of the text back to the chunk's start.
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await expect(page.locator('.cm-activeLine')).not.toHaveText('Payment');
  await hit.first().click();
  await expect(page.locator('.cm-activeLine')).toHaveText('Payment');
});
