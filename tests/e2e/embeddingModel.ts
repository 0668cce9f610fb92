// The tiny model as an embedding model for the semantic-search tests: served by the loopback hub
// from its repository, and the steps of the Models section that download it, make it the search
// model and then switch semantic indexing on in the AI section.
import { expect, type Locator, type Page } from '@playwright/test';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startHubFake, type HubFake } from './hubFake';
import { tinyModelGguf } from './tinyModel';

export const EMBEDDING_REPO = 'Org/tiny-embed-GGUF';
export const EMBEDDING_FILE = 'tiny-F16.gguf';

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

/** Starts the hub fake with the embedding model in its repository (the file written in `scratch`). */
export async function startEmbeddingHub(scratch: string): Promise<HubFake> {
  const model = tinyEmbeddingModel();
  const modelFile = path.join(scratch, EMBEDDING_FILE);
  writeFileSync(modelFile, model);
  const oid = createHash('sha256').update(model).digest('hex');
  return startHubFake({
    routes: [
      { path: '/api/models', replies: [{ json: [{ id: EMBEDDING_REPO, downloads: 5, likes: 1, pipeline_tag: 'feature-extraction' }] }] },
      { path: `/api/models/${EMBEDDING_REPO}`, replies: [{ json: { cardData: { license: 'mit' }, gated: false } }] },
      { path: `/api/models/${EMBEDDING_REPO}/tree/main`, replies: [{ json: [{ type: 'file', path: EMBEDDING_FILE, size: model.length, lfs: { oid, size: model.length } }] }] },
    ],
    files: [{ repo: EMBEDDING_REPO, path: EMBEDDING_FILE, source: modelFile }],
  });
}

/** How long the embedding engine may take to start: it bounds a hang, far above what an idle machine needs. */
const ENGINE_START_MS = 120_000;

/**
 * Downloads the embedding model from its repository's dialog, sets it active as the search model
 * and switches semantic indexing on. `beforeDownload` looks at the file's row in the dialog first.
 */
export async function downloadEmbeddingModelAndEnableIndexing(page: Page, beforeDownload?: (file: Locator) => Promise<void>): Promise<void> {
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  const nav = page.getByRole('navigation', { name: 'Settings' });
  await nav.getByRole('button', { name: 'Models' }).click();
  await page.getByRole('group', { name: 'Model type filter' }).getByRole('button', { name: 'Embedding' }).click();
  await page.getByRole('button', { name: 'Browse', exact: true }).click();
  await page.getByTestId('hub-result').filter({ hasText: EMBEDDING_REPO }).click();
  const dialog = page.getByRole('dialog', { name: EMBEDDING_REPO });
  await expect(dialog).toContainText('License: mit');
  const file = dialog.locator(`[data-testid="repo-file"][data-path="${EMBEDDING_FILE}"]`);
  if (beforeDownload !== undefined) await beforeDownload(file);
  await file.getByRole('button', { name: 'Download' }).click();
  await expect(file.getByRole('button', { name: 'Delete' })).toBeVisible({ timeout: 30_000 });
  await dialog.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('button', { name: '← Library' }).click();
  const row = page.getByTestId('installed-row');
  await expect(row).toHaveCount(1);
  await row.getByRole('button', { name: 'Set active' }).click();
  await page.getByRole('button', { name: 'Switch', exact: true }).click();
  // Setting it active starts its engine, which a loaded machine can take well over half a minute to load.
  await expect(row).toContainText('Active · Search', { timeout: ENGINE_START_MS });

  await nav.getByRole('button', { name: 'AI', exact: true }).click();
  const indexing = page.getByRole('checkbox', { name: 'Enable semantic indexing' });
  await expect(indexing).toBeEnabled();
  // The box follows the setting once the back end has switched indexing on.
  await indexing.click();
  await expect(indexing).toBeChecked({ timeout: ENGINE_START_MS });
}
