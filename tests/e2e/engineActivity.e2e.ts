import { expect, test } from '@playwright/test';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { installTinyModel } from './tinyModel';

// The status bar's activity line follows the real local engine: the build's llama-server loading the
// tiny test model, ready, and unloaded again.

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

test('warming up, ready and asleep follow the engine as it loads and unloads the model', async ({ page }) => {
  test.setTimeout(90_000);
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('mode-chip')).toBeVisible();

  // The loading state lasts as long as the tiny model takes to load, so every item the line shows is
  // recorded as it appears rather than polled for.
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __activitySeen: string[] }).__activitySeen = seen;
    const note = () => {
      const line = document.querySelector('[data-testid="activity-line"]');
      const text = line?.textContent ?? '';
      if (text !== '' && seen[seen.length - 1] !== text) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    note();
  });

  // Choosing the chat model loads it.
  await invokeCommand(backend, 'set_local_chat_model', { modelId: 'tiny-chat' });
  const line = page.getByTestId('activity-line');
  await expect(line).toHaveText('Tiny tiny-chat ready', { timeout: 60_000 });
  await expect(line).toHaveAttribute('data-tone', 'success');
  const seen = await page.evaluate(() => (window as unknown as { __activitySeen: string[] }).__activitySeen);
  expect(seen).toContain('Warming up Tiny tiny-chat');
  expect(seen.indexOf('Warming up Tiny tiny-chat')).toBeLessThan(seen.indexOf('Tiny tiny-chat ready'));

  await invokeCommand(backend, 'unload_local_model');
  await expect(line).toHaveText('Tiny tiny-chat asleep, wakes on the next question');
  await expect(line).toHaveAttribute('data-tone', 'info');
});
