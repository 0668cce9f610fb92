import { expect, test } from '@playwright/test';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { startHubFake, type HubFake } from './hubFake';
import { tinyModelGguf } from './tinyModel';

// Semantic search from a downloaded embedding model to a hit: the tiny model, served by the
// loopback hub as an embedding model, downloaded from its repository's dialog and made the search
// model in the Models section, lets the AI section switch indexing on; the Explorer's search then
// finds a passage by its own words (the tiny model's random weights still give identical text the
// closest vector) and opens the document there.

const PASSAGE = 'Goods are delivered to the address in the order.';
const REPO = 'Org/tiny-embed-GGUF';
const FILE = 'tiny-F16.gguf';

/** The tiny model with a pooling type in its header, so that it reads as an embedding model. */
function tinyEmbeddingModel(): Buffer {
  const u32 = (value: number) => {
    const bytes = Buffer.alloc(4);
    bytes.writeUInt32LE(value);
    return bytes;
  };
  const u64 = (value: number) => {
    const bytes = Buffer.alloc(8);
    bytes.writeBigUInt64LE(BigInt(value));
    return bytes;
  };
  const text = (value: string) => Buffer.concat([u64(Buffer.byteLength(value)), Buffer.from(value)]);
  // A description of filler keeps the inserted bytes a multiple of the 32-byte tensor alignment.
  const entries = (filler: number) =>
    Buffer.concat([text('llama.pooling_type'), u32(4), u32(1), text('general.description'), u32(8), text('.'.repeat(filler))]);
  let filler = 0;
  while (entries(filler).length % 32 !== 0) filler += 1;
  const model = readFileSync(tinyModelGguf());
  const header = Buffer.from(model.subarray(0, 24)); // magic, version, tensor count, key-value count
  header.writeBigUInt64LE(header.readBigUInt64LE(16) + 2n, 16);
  return Buffer.concat([header, entries(filler), model.subarray(24)]);
}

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
  const model = tinyEmbeddingModel();
  const modelFile = path.join(scratch, FILE);
  writeFileSync(modelFile, model);
  const oid = createHash('sha256').update(model).digest('hex');
  hub = await startHubFake({
    routes: [
      { path: '/api/models', replies: [{ json: [{ id: REPO, downloads: 5, likes: 1, pipeline_tag: 'feature-extraction' }] }] },
      { path: `/api/models/${REPO}`, replies: [{ json: { cardData: { license: 'mit' }, gated: false } }] },
      { path: `/api/models/${REPO}/tree/main`, replies: [{ json: [{ type: 'file', path: FILE, size: model.length, lfs: { oid, size: model.length } }] }] },
    ],
    files: [{ repo: REPO, path: FILE, source: modelFile }],
  });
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
  test.setTimeout(120_000);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('explorer').getByRole('button', { name: 'Add Folder', exact: true }).click();
  await expect(page.getByRole('treeitem', { name: 'terms.md', exact: true })).toBeVisible();

  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  const nav = page.getByRole('navigation', { name: 'Settings' });
  await nav.getByRole('button', { name: 'Models' }).click();
  await page.getByRole('group', { name: 'Model type filter' }).getByRole('button', { name: 'Embedding' }).click();
  await page.getByRole('button', { name: 'Browse', exact: true }).click();
  await page.getByTestId('hub-result').filter({ hasText: REPO }).click();
  const dialog = page.getByRole('dialog', { name: REPO });
  await expect(dialog).toContainText('License: mit');
  const file = dialog.locator(`[data-testid="repo-file"][data-path="${FILE}"]`);
  await file.getByRole('button', { name: 'Download' }).click();
  await expect(file.getByRole('button', { name: 'Delete' })).toBeVisible({ timeout: 30_000 });
  await dialog.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('button', { name: '← Library' }).click();
  const row = page.getByTestId('installed-row');
  await expect(row).toHaveCount(1);
  await row.getByRole('button', { name: 'Set active' }).click();
  await page.getByRole('button', { name: 'Switch', exact: true }).click();
  await expect(row).toContainText('Active · Search', { timeout: 30_000 });

  await nav.getByRole('button', { name: 'AI', exact: true }).click();
  const indexing = page.getByRole('checkbox', { name: 'Enable semantic indexing' });
  await expect(indexing).toBeEnabled();
  // The box follows the setting once the back end has switched indexing on.
  await indexing.click();
  await expect(indexing).toBeChecked({ timeout: 30_000 });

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
