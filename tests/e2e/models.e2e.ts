import { expect, test, type Page } from '@playwright/test';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend } from './backend';
import { startHubFake, type HubFake } from './hubFake';
import { tinyModelGguf } from './tinyModel';

// The Models section against the loopback hub: a curated download served with the tiny model's
// bytes, cancelled half-way and resumed from its Resume button, becoming the chosen chat model; and
// the hub search whose retyped query is answered from the page's cache.

const REPO = 'unsloth/Qwen3.5-9B-GGUF';
const FILE = 'Qwen3.5-9B-Q4_K_M.gguf';

let hub: HubFake;
let backend: Backend;

async function start(page: Page, script: Parameters<typeof startHubFake>[0]) {
  hub = await startHubFake(script);
  backend = await startBackend(makeFolders(), 0, { env: hub.env });
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Models' }).click();
  await expect(page.getByTestId('models-section')).toBeVisible();
}

test.afterEach(async () => {
  await backend?.stop();
  if (backend !== undefined) removeFolders(backend.folders);
  await hub?.stop();
});

test('a curated download shows its progress, a cancel leaves no error, and the resumed download becomes the chat model', async ({ page }) => {
  test.setTimeout(90_000);
  const gguf = tinyModelGguf();
  const size = statSync(gguf).size;
  const sha = createHash('sha256').update(readFileSync(gguf)).digest('hex');
  // The first attempt stalls after 60% of the file; the resumed one asks for the rest, which is
  // shorter than the stall point, and gets it whole.
  const stallAt = Math.floor(size * 0.6);
  // A cancel is no error: the page logs no failed request for it.
  const failures: string[] = [];
  page.on('response', (response) => {
    if (/\/ipc\/(download_model|cancel_model_download)$/.test(response.url()) && response.status() >= 400) failures.push(`${response.status()} ${response.url()}`);
  });
  await start(page, {
    routes: [{ path: `/api/models/${REPO}/tree/main`, replies: [{ json: [{ path: FILE, lfs: { oid: sha } }] }] }],
    files: [{ repo: REPO, path: FILE, source: gguf, stall_after: stallAt }],
  });

  const card = page.locator('[data-testid="model-card"][data-model-id="qwen3.5-9b"]');
  const row = card.locator('[data-testid="quant-row"][data-quant="Q4_K_M"]');
  await row.getByRole('button', { name: 'Download' }).click();
  await expect(row.getByRole('progressbar')).toBeVisible();
  await expect(row).toContainText(/\d+%/);

  const part = path.join(backend.folders.dataDir, 'models', 'qwen3.5-9b', 'Q4_K_M.gguf.part');
  await expect.poll(() => (existsSync(part) ? statSync(part).size : 0)).toBe(stallAt);
  await row.getByRole('button', { name: /^Cancel downloading / }).click();
  // The partial file stays, so the row offers to go on from it.
  await expect(row.getByRole('button', { name: 'Resume' })).toBeVisible();
  await expect(row.getByRole('progressbar')).toHaveCount(0);
  await expect(row).not.toContainText(/cancel|fail/i);
  expect(statSync(part).size).toBe(stallAt);
  expect(failures).toEqual([]);

  await row.getByRole('button', { name: 'Resume' }).click();
  const installed = page.locator('[data-testid="installed-row"][data-model-id="qwen3.5-9b"]');
  await expect(installed).toContainText('Active · Chat', { timeout: 30_000 });
  await expect(card).toHaveCount(0);
  expect(String(await invokeCommand(backend, 'get_setting', { key: 'local_chat_model' }))).toContain('qwen3.5-9b');

  const fileRequests = hub.requests().filter((request) => request.target.startsWith(`/${REPO}/resolve/main/${FILE}`));
  expect(fileRequests.at(-1)?.range).toBe(`bytes=${stallAt}-`);
});

test('the search box’s Download starts the embedding model’s download, whose file of the wrong vector length is refused with a clear text', async ({ page }) => {
  test.setTimeout(90_000);
  const EMBED_REPO = 'gpustack/bge-m3-GGUF';
  const EMBED_FILE = 'bge-m3-Q5_K_M.gguf';
  // The hub serves the tiny model (vectors of 64) where the catalogue's model makes vectors of 1024.
  const gguf = tinyModelGguf();
  const sha = createHash('sha256').update(readFileSync(gguf)).digest('hex');
  hub = await startHubFake({
    routes: [{ path: `/api/models/${EMBED_REPO}/tree/main`, replies: [{ json: [{ path: EMBED_FILE, lfs: { oid: sha } }] }] }],
    files: [{ repo: EMBED_REPO, path: EMBED_FILE, source: gguf }],
  });
  backend = await startBackend(makeFolders(), 0, { env: hub.env });
  await page.goto(await backend.pageAddress());

  const mode = page.getByTestId('search-mode');
  await expect(mode).toHaveAttribute('title', 'Semantic search needs an embeddings model');
  await mode.click();
  await page.getByRole('note').getByRole('button', { name: 'Download (bge-m3, ~468 MB)' }).click();

  // Settings → Models opens on the Embedding filter, where the model's download shows.
  await expect(page.getByTestId('models-section')).toBeVisible();
  await expect(page.getByRole('group', { name: 'Model type filter' }).getByRole('button', { name: 'Embedding' })).toHaveAttribute('aria-pressed', 'true');
  await expect.poll(() => hub.requests().some((request) => request.target.startsWith(`/${EMBED_REPO}/resolve/main/${EMBED_FILE}`))).toBe(true);
  const row = page.locator('[data-testid="model-card"][data-model-id="bge-m3"] [data-testid="quant-row"][data-quant="Q5_K_M"]');
  await expect(row).toContainText("BGE-M3 (multilingual) was not installed: its file makes vectors of 64 dimensions, but this model's vectors have 1024.", { timeout: 30_000 });
  await expect(page.locator('[data-testid="installed-row"][data-model-id="bge-m3"]')).toHaveCount(0);
  expect(existsSync(path.join(backend.folders.dataDir, 'models', 'bge-m3', 'Q5_K_M.gguf'))).toBe(false);
});

test('retyping a hub search is answered from the cache without a second request', async ({ page }) => {
  const models = [
    { id: 'someone/Qwen-Chat-GGUF', downloads: 12345, likes: 67, pipeline_tag: 'text-generation' },
    { id: 'someone/Qwen-Embed-GGUF', downloads: 10, likes: 1, pipeline_tag: 'feature-extraction' },
  ];
  await start(page, { routes: [{ path: '/api/models', replies: [{ json: models }] }] });

  const search = page.getByRole('searchbox', { name: 'Search HuggingFace models' });
  await search.fill('qwen');
  await expect(page.getByText('Results for “qwen”')).toBeVisible();
  const results = page.getByTestId('hub-result');
  await expect(results).toHaveCount(1);
  await expect(results).toContainText('▼ 12,345 · ♥ 67 · text-generation');
  await page.getByRole('group', { name: 'Model type filter' }).getByRole('button', { name: 'Embedding' }).click();
  await expect(results).toHaveText(/someone\/Qwen-Embed-GGUF/);
  await page.getByRole('group', { name: 'Model type filter' }).getByRole('button', { name: 'Chat' }).click();

  await search.fill('');
  await expect(page.getByTestId('models-library')).toBeVisible();
  await search.fill('qwen');
  await expect(results).toHaveText(/someone\/Qwen-Chat-GGUF/);

  // Escape leaves a browse view that typing opened.
  await search.press('Escape');
  await expect(page.getByTestId('models-library')).toBeVisible();
  await expect(search).toHaveValue('');

  const searches = hub.requests().filter((request) => request.target.startsWith('/api/models?'));
  expect(searches).toHaveLength(1);
  expect(searches[0]?.target).toContain('search=qwen');
});
