import { expect, test } from '@playwright/test';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, resolveBinary, startBackend, type Backend } from './backend';
import { startUpdateFeedFake, type UpdateFeedFake } from './updateFeedFake';

// The updater on a copy of the program: the loopback feed offers a newer version, the banner offers
// the download, shows its progress and then Restart; Restart installs the package over the copy's
// folder and starts the program again on the same port, and the open page reconnects to it.

let appFolder: string;

/** How many processes run the program at `program` itself (not a deleted file once there). */
function processesRunning(program: string): number {
  let count = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === program) count += 1;
    } catch {
      // a process that ended, or one of another user
    }
  }
  return count;
}
let feed: UpdateFeedFake;
let backend: Backend;

test.beforeEach(async () => {
  appFolder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-update-'));
  mkdirSync(path.join(appFolder, 'app'));
  copyFileSync(resolveBinary(), path.join(appFolder, 'app', 'ostrel-testing'), 0);
  feed = await startUpdateFeedFake(resolveBinary(), '1.7.0');
  backend = await startBackend(makeFolders(), 0, {
    binary: path.join(appFolder, 'app', 'ostrel-testing'),
    env: { OSTREL_TEST_UPDATE_ORIGINS: feed.origin, OSTREL_TEST_UPDATE_PUBKEY: feed.publicKey },
  });
});

test.afterEach(async () => {
  await backend.stop();
  await feed.stop();
  removeFolders(backend.folders);
  rmSync(appFolder, { recursive: true, force: true });
});

test('the banner offers the newer version, downloads it with progress and restarts into it', async ({ page }) => {
  test.setTimeout(120_000);
  await page.goto(await backend.pageAddress());
  const banner = page.getByTestId('update-banner');
  await expect(banner).toContainText('New version 1.7.0', { timeout: 30_000 });
  await banner.getByRole('button', { name: 'Download' }).click();
  await expect(banner).toContainText(/Downloading 1\.7\.0 · \d+%|Version 1\.7\.0 ready/);
  await expect(banner).toContainText('Version 1.7.0 ready', { timeout: 60_000 });
  await expect(banner.getByRole('button', { name: 'Restart' })).toBeVisible();

  await banner.getByRole('button', { name: 'Restart' }).click();
  await expect.poll(() => existsSync(path.join(appFolder, 'app', 'UPDATED.txt')), { timeout: 30_000 }).toBe(true);
  expect(readFileSync(path.join(appFolder, 'app', 'UPDATED.txt'), 'utf8')).toBe('installed by the update');
  // The process started again from the installed program (the old one's file is gone).
  await expect.poll(() => processesRunning(path.join(appFolder, 'app', 'ostrel-testing')), { timeout: 30_000 }).toBe(1);
  // The restarted program serves the page that stayed open: a file handed to it reaches the page
  // over the event stream, which the page opened again, and the page reads it through a command.
  const file = path.join(appFolder, 'after-update.md');
  writeFileSync(file, '---\nid: doc_0123456789c1\n---\nOpened after the update.\n');
  await expect(async () => {
    openInRunningBackend(backend.folders, [file]);
    await expect(page.locator('.cm-content')).toContainText('Opened after the update.', { timeout: 5_000 });
  }).toPass({ timeout: 60_000 });
});

test('after the banner is closed, About offers the update, "Check now" keeps offering it, and About installs it', async ({ page }) => {
  test.setTimeout(120_000);
  await page.goto(await backend.pageAddress());
  const banner = page.getByTestId('update-banner');
  await expect(banner).toContainText('New version 1.7.0', { timeout: 30_000 });
  await banner.getByRole('button', { name: 'Dismiss update notice' }).click();
  await expect(banner).toHaveCount(0);

  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'About' }).click();
  await expect(page.getByTestId('update-status')).toHaveText('Update available (v1.7.0)');
  const offer = page.getByTestId('update-offer');
  await expect(offer).toContainText('New version 1.7.0');
  await page.getByRole('button', { name: 'Check now' }).click();
  await expect(page.getByTestId('update-status')).toHaveText('Update available (v1.7.0)');
  await expect(offer.getByRole('button', { name: 'Download' })).toBeVisible();

  await offer.getByRole('button', { name: 'Download' }).click();
  await expect(offer).toContainText('Version 1.7.0 ready', { timeout: 60_000 });
  // A check after the download keeps the downloaded version ready to install.
  await page.getByRole('button', { name: 'Check now' }).click();
  await expect(page.getByTestId('update-status')).toHaveText('Update available (v1.7.0)');
  await expect(offer).toContainText('Version 1.7.0 ready');
  await expect(banner).toHaveCount(0);
  await offer.getByRole('button', { name: 'Restart' }).click();
  await expect.poll(() => existsSync(path.join(appFolder, 'app', 'UPDATED.txt')), { timeout: 30_000 }).toBe(true);
  expect(readFileSync(path.join(appFolder, 'app', 'UPDATED.txt'), 'utf8')).toBe('installed by the update');
});

test('an install the package cannot make says why, offers no retry, and leaves the chat input free', async ({ page }) => {
  test.setTimeout(120_000);
  // A module beside the program that the package does not bring: the install is refused whole.
  writeFileSync(path.join(appFolder, 'app', 'ostrel-window.so'), 'the window module of the running version');
  await page.goto(await backend.pageAddress());
  const banner = page.getByTestId('update-banner');
  await expect(banner).toContainText('New version 1.7.0', { timeout: 30_000 });
  await banner.getByRole('button', { name: 'Download' }).click();
  await expect(banner).toContainText('Version 1.7.0 ready', { timeout: 60_000 });
  await banner.getByRole('button', { name: 'Restart' }).click();
  const sentence = 'The update package does not hold ostrel-window.so, which the program needs to start; it was not installed.';
  await expect(banner).toContainText(`Install failed: ${sentence}`);
  await expect(banner).not.toContainText('Try again later');
  await expect(banner.getByRole('button', { name: 'Retry' })).toHaveCount(0);
  await expect(banner.getByRole('button', { name: 'Restart' })).toHaveCount(0);
  expect(existsSync(path.join(appFolder, 'app', 'UPDATED.txt'))).toBe(false);
  // It goes on its own: nothing is left to do there, and it sits over the chat's input.
  await expect(banner).toHaveCount(0, { timeout: 30_000 });
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'About' }).click();
  await expect(page.getByTestId('update-offer')).toContainText(sentence);
  await expect(page.getByTestId('update-offer').getByRole('button')).toHaveCount(0);
});

test('a program without an update key says in About that it cannot update itself', async ({ page }) => {
  const keyless = await startBackend(makeFolders(), 0, { env: { OSTREL_TEST_UPDATE_ORIGINS: feed.origin } });
  try {
    await page.goto(await keyless.pageAddress());
    await page.getByTestId('mode-chip').click();
    await page.getByRole('menuitem', { name: 'AI settings…' }).click();
    await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'About' }).click();
    await expect(page.getByTestId('update-unsupported')).toContainText('This build cannot update itself');
    await expect(page.getByRole('button', { name: 'Check now' })).toHaveCount(0);
    await expect(page.getByTestId('update-banner')).toHaveCount(0);
  } finally {
    await keyless.stop();
    removeFolders(keyless.folders);
  }
});
