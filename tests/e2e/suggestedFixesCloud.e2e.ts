import { expect, test, type Page } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeFolders, openInRunningBackend, removeFolders, type Backend, type BackendFolders } from './backend';
import { lastUserText, startCloudFake, textReply, type CloudFake } from './cloudFake';
import { assessmentMarker, placeMarkers } from './pageSteps';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';

// Choosing a suggested fix, signed in on the cloud: the cloud-proxy fake plays the model and answers
// with scripted variants, so what the page does with them can be checked word for word.

let fakes: SignInFakes;
let cloud: CloudFake;
let folders: BackendFolders;
let backend: Backend;
let documents: string;

const ORIGINAL = '---\nid: doc_0123456789f2\n---\n\nThe tenant pays rent monthly.\n';
const VARIANTS = [
  { text: 'pays rent quarterly', rationale: 'Matches the rule.' },
  { text: 'pays rent each quarter', rationale: 'Plainer.' },
];

test.beforeEach(async () => {
  fakes = await startSignInFakes();
  folders = makeFolders();
  documents = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-fixes-cloud-'));
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await fakes.stop();
  removeFolders(folders);
  rmSync(documents, { recursive: true, force: true });
});

/** A signed-in cloud session on a lease whose "pays rent monthly" carries a red assessment. */
async function openLease(page: Page, delayMs = 0): Promise<string> {
  cloud = await startCloudFake([textReply(JSON.stringify(VARIANTS), delayMs)]);
  backend = await startCloudBackend(folders, fakes, cloud.origin);
  await placeMarkers(page, { rent: assessmentMarker('doc_0123456789f2', 'rent', 'pays rent monthly', { status: 'red', comment: 'Rent should be paid quarterly.' }) });
  const file = path.join(documents, 'lease.md');
  writeFileSync(file, ORIGINAL);
  await openSignedIn(page, backend, fakes.auth, { emptyState: true });
  openInRunningBackend(folders, [file], fakes.keyring.env);
  await expect(page.locator('.cm-content .cm-marker-assessment')).toHaveText('pays rent monthly');
  return file;
}

const panelOf = (page: Page) => page.getByRole('dialog', { name: 'Suggested fixes' });

test('a chosen fix replaces the passage, is saved, and its marker goes', async ({ page }) => {
  test.setTimeout(90_000);
  const file = await openLease(page);
  await page.locator('.cm-marker-gutter-dot[data-marker-id="rent"]').click();
  const panel = panelOf(page);
  await expect(panel.getByRole('button', { name: 'Select' })).toHaveCount(2);
  await expect(panel).toContainText('pays rent each quarter');
  expect(lastUserText(cloud.requests()[0]!)).toContain('pays rent monthly');

  await panel.getByRole('button', { name: 'Select' }).first().click();
  await expect(panel).toHaveCount(0);
  const content = page.locator('.cm-content');
  await expect(content.locator('.cm-line', { hasText: 'The tenant' })).toHaveText('The tenant pays rent quarterly.');
  await expect(content.locator('.cm-marker-assessment')).toHaveCount(0);
  // Staged and accepted in one step: nothing is left to review.
  await expect(page.getByTestId('staged-edits-bar')).toHaveCount(0);
  await expect.poll(() => readFileSync(file, 'utf8')).toBe(ORIGINAL.replace('monthly', 'quarterly'));
});

test('typing inside the passage while the fixes load refuses the choice and keeps the typed text', async ({ page }) => {
  test.setTimeout(90_000);
  const file = await openLease(page, 3_000);
  await page.locator('.cm-marker-gutter-dot[data-marker-id="rent"]').click();
  const panel = panelOf(page);
  await expect(page.locator('.cm-candidate-original')).toHaveText('pays rent monthly');

  const content = page.locator('.cm-content');
  const mark = content.locator('.cm-marker-assessment');
  const box = (await mark.boundingBox())!;
  await mark.click({ position: { x: box.width * 0.5, y: box.height / 2 } });
  await page.keyboard.type('QQ');
  const line = content.locator('.cm-line', { hasText: 'The tenant' });
  await expect(line).toContainText('QQ');
  const typed = (await line.textContent()) ?? '';

  await panel.getByRole('button', { name: 'Select' }).first().click();
  await expect(panel.getByRole('alert')).toHaveText('The document changed — reopen the suggestion.');
  await expect(line).toHaveText(typed);
  await expect(content.locator('.cm-marker-assessment')).toHaveCount(1);
  expect(readFileSync(file, 'utf8')).not.toContain('quarterly');
});
