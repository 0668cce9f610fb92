import { expect, test, type Page } from '@playwright/test';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { lastUserText, startCloudFake, textReply, type CloudFake } from './cloudFake';
import { openSignedIn, startCloudBackend, startSignInFakes, type SignInFakes } from './signedIn';

// Drafting a recipe's template with the model: behind the AI guard, and on the cloud (signed in
// against the sign-in fake, the model played by the cloud-proxy fake) through the back end.

let fakes: SignInFakes | undefined;
let cloud: CloudFake | undefined;
let folders: BackendFolders;
let backend: Backend;

test.beforeEach(() => {
  folders = makeFolders();
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await fakes?.stop();
  cloud = fakes = undefined;
  removeFolders(folders);
});

async function openEditor(page: Page, id: string) {
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Ostrels' }).click();
  await page.locator(`li[data-ostrel-id="${id}"]`).getByRole('button', { name: 'Edit' }).click();
}

const draftButton = (page: Page) => page.getByRole('button', { name: 'Generate template with AI' });

test('without a ready model the guard shows its blocker and nothing is drafted', async ({ page }) => {
  backend = await startBackend(folders);
  const copy = (await invokeCommand(backend, 'duplicate_ostrel', { id: 'summarize' })) as { id: string };
  const drafts: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/ipc/generate_ostrel_template')) drafts.push(request.url());
  });
  await page.goto(await backend.pageAddress());
  await openEditor(page, copy.id);
  await draftButton(page).click();
  await expect(page.getByTestId('blocker-popover')).toBeVisible();
  await expect(page.getByRole('dialog', { name: 'Generate template' })).toHaveCount(0);
  expect(drafts).toEqual([]);
});

test('on the cloud a drafted template replaces the current one after asking', async ({ page }) => {
  fakes = await startSignInFakes();
  cloud = await startCloudFake([textReply('Summarise the lease for a tenant:\n\n{{content}}')]);
  backend = await startCloudBackend(folders, fakes, cloud.origin);
  const copy = (await invokeCommand(backend, 'duplicate_ostrel', { id: 'summarize' })) as { id: string; description: string };

  await openSignedIn(page, backend, fakes.auth);

  await openEditor(page, copy.id);
  await draftButton(page).click();
  const popover = page.getByRole('dialog', { name: 'Generate template' });
  const description = popover.getByRole('textbox', { name: 'Description for the template' });
  await expect(description).toBeFocused();
  await expect(description).toHaveValue(copy.description);
  await expect(popover).toContainText('Only the template body is generated');
  await description.fill('  Summarise a lease for its tenant  ');
  await popover.getByRole('button', { name: 'Generate' }).click();

  const question = page.getByRole('alertdialog', { name: 'Replace template?' });
  await expect(question).toContainText('Replace the current template with the generated one?');
  await question.getByRole('button', { name: 'Replace' }).click();
  await expect(popover).toHaveCount(0);
  await expect(page.getByRole('textbox', { name: 'Template' })).toContainText('Summarise the lease for a tenant:');
  const sent = cloud.requests();
  expect(lastUserText(sent.at(-1) ?? {})).toContain('Summarise a lease for its tenant');

  // The draft is the working copy's until Save.
  expect(((await invokeCommand(backend, 'get_ostrel', { id: copy.id })) as { template: string }).template).not.toContain('for a tenant');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('button', { name: 'Saved ✓' })).toBeVisible();
  expect(((await invokeCommand(backend, 'get_ostrel', { id: copy.id })) as { template: string }).template).toBe('Summarise the lease for a tenant:\n\n{{content}}');
});
