import { expect, test } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { installTinyModel } from './tinyModel';

// The AI section's engine panel with the real engine: choosing the tiny model loads it in the
// build's llama-server, and Unload stops it.

let folders: BackendFolders;
let backend: Backend;

test.beforeEach(async () => {
  folders = makeFolders();
  installTinyModel(folders, { id: 'tiny-chat', role: 'chat' });
  backend = await startBackend(folders);
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(folders);
});

test('the engine panel loads the chosen tiny model and unloads it', async ({ page }) => {
  test.setTimeout(90_000);
  await page.goto(await backend.pageAddress());
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'AI', exact: true }).click();
  const panel = page.getByTestId('engine-panel');
  await expect(panel.getByTestId('engine-health')).toHaveText('Not running');

  await panel.getByLabel('Chat Model').selectOption('tiny-chat');
  await expect(panel.getByTestId('engine-health')).toHaveText('Running', { timeout: 60_000 });
  await expect(panel).toContainText('Tiny tiny-chat');

  await panel.getByRole('button', { name: 'Unload' }).click();
  await expect(panel.getByTestId('engine-health')).toHaveText('Not running');
  await expect(panel.getByRole('button', { name: 'Unload' })).toHaveCount(0);
});
