import { expect, test } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, removeFolders, type Backend, type BackendFolders } from './backend';
import { chatEntries, openDocument } from './pageSteps';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';
import { startMakerApiFake, streamedAnswer, type MakerApiFake } from './makerApiFake';

// The insert menu's "Run Ostrel" through `ostrel serve`, signed in, on the maker's API fake: the
// result is staged at the caret where the "/" was typed.

let folders: BackendFolders;
let backend: Backend | undefined;
let documents: string;
let fakes: SignInFakes | undefined;
let maker: MakerApiFake | undefined;

test.beforeEach(() => {
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-insert-menu-'));
});

test.afterEach(async () => {
  await backend?.stop();
  await maker?.stop();
  await fakes?.stop();
  backend = maker = fakes = undefined;
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

test('"Run Ostrel" from "/" stages its result at the caret through the cloud', async ({ page }) => {
  fakes = await startSignInFakes();
  maker = await startMakerApiFake([streamedAnswer(['The parties ', 'agree.'])], fakes.auth.origin);
  backend = await startCloudBackend(folders, fakes, maker.origin);
  const file = path.join(documents, 'lease.md');
  writeFileSync(file, '---\nid: doc_0123456789d1\n---\n# Lease\n\nFirst paragraph.\n\nLast paragraph.\n');
  await openSignedIn(page, backend, fakes.auth);
  await openDocument(page, folders, file, fakes.keyring.env);

  await page.locator('.cm-line', { hasText: 'First paragraph.' }).click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/run');
  const menu = page.getByTestId('insert-menu');
  await expect(menu.getByRole('menuitem')).toHaveText(['Run Ostrel']);
  await page.keyboard.press('Enter');
  await menu.getByRole('listbox', { name: 'Ostrels' }).getByRole('option', { name: /Fix Grammar/ }).click();
  await expect(menu.getByTestId('source-size')).toContainText('of text');
  await menu.getByRole('button', { name: 'Run' }).click();
  await expect(menu).toHaveCount(0);

  await expect(page.getByTestId('staged-edits-bar')).toBeVisible({ timeout: 30_000 });
  await expect(chatEntries(page, 'edit_review_result')).toContainText('Fix Grammar — inserted at the cursor');
  const content = page.locator('.cm-content');
  await expect(content).toContainText('The parties agree.');
  await expect(content).not.toContainText('/run');
  const text = await content.innerText();
  expect(text.indexOf('First paragraph.')).toBeLessThan(text.indexOf('The parties agree.'));
  expect(text.indexOf('The parties agree.')).toBeLessThan(text.indexOf('Last paragraph.'));
});
