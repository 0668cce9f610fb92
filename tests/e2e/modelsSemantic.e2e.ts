import { expect, test } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { downloadEmbeddingModelAndEnableIndexing, startEmbeddingHub } from './embeddingModel';
import type { HubFake } from './hubFake';

// Semantic search from a hub download: the tiny model, served by the loopback hub as an embedding
// model, is downloaded from its repository's dialog and made the search model in the Models
// section, after which the AI section switches semantic indexing on.

let scratch: string;
let folders: BackendFolders;
let hub: HubFake;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-semantic-'));
  hub = await startEmbeddingHub(scratch);
  folders = makeFolders();
  backend = await startBackend(folders, 0, { env: hub.env });
});

test.afterEach(async () => {
  await backend.stop();
  await hub.stop();
  removeFolders(folders);
  rmSync(scratch, { recursive: true, force: true });
});

test('a downloaded embedding model, set active, lets semantic indexing switch on', async ({ page }) => {
  test.setTimeout(300_000);
  await page.goto(await backend.pageAddress());
  await downloadEmbeddingModelAndEnableIndexing(page, async (file) => {
    // The header read from the hub says what the file is before it is downloaded.
    await file.getByRole('button', { name: 'F16' }).click();
    await expect(file.getByTestId('file-preview')).toContainText('Type: embedding');
  });
});
