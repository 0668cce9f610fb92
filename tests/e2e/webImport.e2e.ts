import { expect, test } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, startBackend, type Backend } from './backend';
import { fixmeWithout } from './backendCommands';
import { recordedLines, startFake, type FakeProcess } from './fakeProcess';

// An approved web import downloads from the loopback fake of a web host (the test flavour maps its
// name to 127.0.0.1 and trusts its CA) and opens the document as an unsaved draft.

const HOST = 'files.example.test';

let scratch: string;
let web: FakeProcess;
let backend: Backend;

test.beforeEach(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-web-import-'));
  const script = path.join(scratch, 'web.json');
  writeFileSync(
    script,
    JSON.stringify({ routes: [{ path: '/notes.md', replies: [{ body: '# Notes from the web\n\nFetched paragraph.\n', headers: { 'Content-Type': 'text/markdown' } }] }] }),
  );
  const ca = path.join(scratch, 'ca.pem');
  web = await startFake('ostrel_fake_web_host', 'web host fake', ['--script', script, '--ca', ca, '--host', HOST, '--record', path.join(scratch, 'requests.jsonl')]);
  backend = await startBackend(makeFolders(), 0, { env: { OSTREL_TEST_DEEPLINK_HOST: HOST, OSTREL_TEST_DEEPLINK_CA_FILE: ca } });
});

test.afterEach(async () => {
  await backend.stop();
  await web.stop();
  removeFolders(backend.folders);
  rmSync(scratch, { recursive: true, force: true });
});

test('approving a web import downloads the document from the host and opens it as a draft', async ({ page }) => {
  await page.goto(await backend.pageAddress());
  await fixmeWithout(page, ['drain_pending_deeplink_imports', 'confirm_deeplink_import']);
  await expect(page.getByTestId('empty-state')).toBeVisible();
  const address = `${web.origin}/notes.md`;
  openInRunningBackend(backend.folders, [`ostrel://import?url=${encodeURIComponent(address)}`], {
    OSTREL_TEST_DEEPLINK_HOST: HOST,
    OSTREL_TEST_DEEPLINK_CA_FILE: path.join(scratch, 'ca.pem'),
  });
  const dialog = page.getByRole('alertdialog', { name: 'Import from the web?' });
  await expect(dialog).toContainText(HOST);
  await dialog.getByRole('button', { name: 'Import' }).click();
  await expect(page.getByText('Document imported')).toBeVisible({ timeout: 30_000 });
  await expect(page.locator('.cm-content')).toContainText('Fetched paragraph.');
  // A draft, not the downloaded file in the temporary folder the next start wipes: its title menu
  // offers no path to copy and no rename.
  await expect(page.getByRole('tab', { name: /Notes from the web|notes/i })).toHaveAttribute('aria-selected', 'true');
  await page.getByTestId('window-title').first().click({ button: 'right' });
  const menu = page.getByRole('menu', { name: 'Document' });
  await expect(menu.getByRole('menuitem', { name: 'Close' })).toBeVisible();
  await expect(menu.getByRole('menuitem', { name: 'Copy Path' })).toHaveCount(0);
  await page.keyboard.press('Escape');
  // The fake writes what it received when it stops: the one download, after the approval.
  await web.stop();
  expect(recordedLines<{ path: string }>(path.join(scratch, 'requests.jsonl')).map((request) => request.path)).toEqual(['/notes.md']);
});
