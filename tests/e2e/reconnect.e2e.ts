import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend } from './backend';

// A page left open while its back end is stopped and started again: nothing typed is lost, a save made
// meanwhile happens once Ostrel is back, and a page whose session the back end no longer knows says so
// and connects again from a pasted address without a reload.

let folder: string;
let backend: Backend;

test.beforeEach(async () => {
  folder = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-reconnect-'));
  backend = await startBackend(makeFolders());
});

test.afterEach(async () => {
  await backend.stop();
  removeFolders(backend.folders);
  rmSync(folder, { recursive: true, force: true });
});

async function openDirtyFile(page: Page): Promise<string> {
  const file = path.join(folder, 'kept.md');
  writeFileSync(file, '---\nid: doc_0123456789b0\n---\nBefore.\n');
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('empty-state')).toBeVisible();
  openInRunningBackend(backend.folders, [file]);
  const content = page.locator('.cm-content');
  await expect(content).toContainText('Before.');
  await content.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('Typed while it ran.');
  return file;
}

async function restart(options: { forgetSessions?: boolean } = {}): Promise<void> {
  await backend.kill();
  if (options.forgetSessions === true) rmSync(path.join(backend.folders.dataDir, 'bridge-sessions.json'), { force: true });
  backend = await startBackend(backend.folders, backend.port);
}

test('a save while the back end is away happens once it is back, and the page goes on working', async ({ page }) => {
  const file = await openDirtyFile(page);
  await backend.kill();

  await page.keyboard.type(' And while it was away.');
  await page.keyboard.press('Control+S');
  await expect(page.getByTestId('connection-banner')).toContainText('Ostrel is not running or does not answer.');
  expect(readFileSync(file, 'utf8')).not.toContain('Typed while it ran.');

  backend = await startBackend(backend.folders, backend.port);
  await expect(page.getByTestId('connection-banner')).toHaveCount(0, { timeout: 60_000 });
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('Typed while it ran. And while it was away.');
  await expect(page.getByTestId('window-title')).not.toContainText('•');

  await page.keyboard.type(' Then more.');
  await page.keyboard.press('Control+S');
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('And while it was away. Then more.');
});

test('a page whose session is unknown says so and connects again from a pasted address', async ({ page }) => {
  const file = await openDirtyFile(page);
  await restart({ forgetSessions: true });

  await page.keyboard.press('Control+S');
  const banner = page.getByTestId('connection-banner');
  await expect(banner).toContainText('This page is no longer connected to Ostrel.');
  await expect(page.locator('.cm-content')).toContainText('Typed while it ran.');

  await banner.getByRole('textbox', { name: 'Address Ostrel printed' }).fill('http://127.0.0.1:1/?code=0123456789abcdef');
  await banner.getByRole('button', { name: 'Connect' }).click();
  await expect(banner).toContainText('This address was already used.');

  await banner.getByRole('textbox', { name: 'Address Ostrel printed' }).fill(await backend.pageAddress());
  await banner.getByRole('button', { name: 'Connect' }).click();
  await expect(banner).toHaveCount(0);
  await expect.poll(() => readFileSync(file, 'utf8')).toContain('Typed while it ran.');
});
