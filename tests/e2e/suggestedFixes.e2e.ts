import { expect, test } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { invokeCommand, makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { assessmentMarker, placeMarkers } from './pageSteps';
import { installTinyModel } from './tinyModel';

// Suggested fixes through the real back end and the tiny local model: clicking an assessment's dot asks
// the back end for fixes of that passage, and cancelling while they load leaves the text as typed.

let folders: BackendFolders;
let backend: Backend;
let documents: string;

test.beforeEach(async () => {
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-fixes-'));
  installTinyModel(folders, { id: 'tiny-chat', role: 'chat' });
  backend = await startBackend(folders);
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

test('clicking an assessment asks the local model for fixes of its passage; typing and cancelling meanwhile keeps the typed text', async ({ page }) => {
  test.setTimeout(120_000);
  await placeMarkers(page, { rent: assessmentMarker('doc_0123456789f1', 'rent', 'pays rent monthly', { status: 'red', comment: 'Rent should be paid quarterly.' }) });
  const file = path.join(documents, 'lease.md');
  writeFileSync(file, '---\nid: doc_0123456789f1\n---\nThe tenant pays rent monthly.\n');

  await page.goto(await backend.pageAddress());
  await invokeCommand(backend, 'set_local_chat_model', { modelId: 'tiny-chat' });
  // Loaded once the back end says so and the page shows the model: the status line's "ready" is a
  // flash of a few seconds, which a page still starting on a loaded machine can miss.
  const health = async () => ((await invokeCommand(backend, 'local_engine_status')) as { health: string }).health;
  await expect.poll(health, { timeout: 60_000 }).toBe('ready');
  await expect(page.getByTestId('mode-chip')).toContainText('Tiny tiny-chat');
  openInRunningBackend(folders, [file]);
  const content = page.locator('.cm-content');
  await expect(content.locator('.cm-marker-assessment')).toHaveText('pays rent monthly');

  const requests: unknown[] = [];
  const stops: unknown[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/ipc/remediate_fragment')) requests.push(request.postDataJSON());
    if (request.url().includes('/ipc/cancel_chat')) stops.push(request.postDataJSON());
  });
  await page.locator('.cm-marker-gutter-dot[data-marker-id="rent"]').click();
  const panel = page.getByRole('dialog', { name: 'Suggested fixes' });
  await expect(panel).toBeVisible();
  await expect(page.locator('.cm-candidate-original')).toHaveText('pays rent monthly');

  // The passage changes while the model works.
  const mark = content.locator('.cm-marker-assessment');
  const box = (await mark.boundingBox())!;
  await mark.click({ position: { x: box.width * 0.5, y: box.height / 2 } });
  await page.keyboard.type('QQ');
  const line = content.locator('.cm-line').first();
  await expect(line).toContainText('QQ');
  const typed = (await line.textContent()) ?? '';

  await expect.poll(() => requests.length).toBe(1);
  const sent = requests[0] as { cancelKey?: unknown };
  expect(sent).toEqual({
    provider: 'Local',
    input: { anchored_text: 'pays rent monthly', comment: 'Rent should be paid quarterly.', status: 'red', category: '', severity: '' },
    cancelKey: expect.stringMatching(/^candidate_/),
  });
  // The tiny model takes its time over 2048 tokens; cancelling stops its call and leaves the typed text, and a late answer changes nothing.
  await panel.getByRole('button', { name: 'Cancel' }).click();
  await expect(panel).toHaveCount(0);
  await expect.poll(() => stops).toEqual([{ documentId: sent.cancelKey }]);
  await expect(page.locator('.cm-candidate-original')).toHaveCount(0);
  await expect(line).toHaveText(typed);
  await expect(content.locator('.cm-marker-assessment')).toHaveCount(1);
});
