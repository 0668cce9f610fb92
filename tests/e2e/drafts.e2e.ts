import { expect, test } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';
import { fixmeWithout } from './backendCommands';

// A draft's text lives in the back end's draft snapshots: it survives a back end that is killed
// (no chance to flush anything) and comes back as a tab with the next start.

const DRAFT_COMMANDS = ['draft_snapshot_list', 'draft_snapshot_upsert'];

let backend: Backend | null = null;

test.afterEach(async () => {
  if (backend !== null) {
    await backend.kill();
    removeFolders(backend.folders);
    backend = null;
  }
});

test('a draft survives a killed back end', async ({ page }) => {
  const folders = makeFolders();
  backend = await startBackend(folders);
  await page.goto(await backend.pageAddress());
  await fixmeWithout(page, DRAFT_COMMANDS);
  await expect(page.getByTestId('empty-state')).toBeVisible();

  await page.keyboard.press('Control+N');
  await expect(page.locator('.cm-content')).toBeFocused();
  const saved = page.waitForResponse((response) => response.url().includes('/ipc/draft_snapshot_upsert') && response.ok());
  await page.keyboard.type('Words that must not be lost.');
  await saved;

  const port = backend.port;
  await backend.kill();
  backend = await startBackend(folders, port);

  await page.goto(await backend.pageAddress());
  const tab = page.getByRole('tab', { name: /Untitled/ });
  await expect(tab).toBeVisible();
  await tab.click();
  await expect(page.locator('.cm-content')).toHaveText('Words that must not be lost.');
});
