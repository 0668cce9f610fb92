import { expect, test, type Page } from '@playwright/test';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { pagePublishableKey, startAuthFake, type AuthFake } from './authFake';
import { startSecretService, type SecretService } from './secretService';
import { lastUserText, startCloudFake, textReply, type CloudFake } from './cloudFake';

// Drafting a recipe's template with the model: behind the AI guard, and on the cloud (signed in
// against the sign-in fake, the model played by the cloud-proxy fake) through the back end.

let auth: AuthFake | undefined;
let keyring: SecretService | undefined;
let cloud: CloudFake | undefined;
let folders: BackendFolders;
let backend: Backend;

test.beforeEach(() => {
  folders = makeFolders();
});

test.afterEach(async () => {
  await backend?.stop();
  await cloud?.stop();
  await auth?.stop();
  await keyring?.stop();
  cloud = auth = keyring = undefined;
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
  auth = await startAuthFake();
  keyring = await startSecretService();
  cloud = await startCloudFake([textReply('Summarise the lease for a tenant:\n\n{{content}}')]);
  backend = await startBackend(folders, 0, { env: { ...keyring.env, OSTREL_TEST_AUTH_ORIGIN: auth.origin, OSTREL_TEST_CLOUD_ORIGIN: cloud.origin } });
  await auth.configure({ publishable_key: await pagePublishableKey(backend.origin) });
  await invokeCommand(backend, 'set_setting', { key: 'llm_mode', value: 'cloud' });
  const copy = (await invokeCommand(backend, 'duplicate_ostrel', { id: 'summarize' })) as { id: string; description: string };

  await page.goto(await backend.pageAddress());
  const email = 'ada@example.com';
  await page.getByTestId('status-bar').getByRole('button', { name: 'Sign in' }).click();
  const signIn = page.getByRole('dialog', { name: 'Sign in or sign up' });
  await signIn.getByLabel('Email address').fill(email);
  await signIn.getByRole('button', { name: 'Send verification code' }).click();
  await signIn.getByLabel('Digit 1').focus();
  await page.keyboard.type(await auth.code(email));
  await signIn.getByRole('button', { name: 'Verify' }).click();
  await expect(signIn).toHaveCount(0);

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
