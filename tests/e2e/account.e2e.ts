import { expect, test, type Page } from '@playwright/test';
import { invokeCommand, makeFolders, removeFolders, startBackend, type Backend, type BackendFolders } from './backend';
import { pagePublishableKey, startAuthFake, type AuthFake } from './authFake';
import { startSecretService, type SecretService } from './secretService';

// Sign-in against the loopback authentication fake, and the AI mode chip of the status bar. Each test
// has its own back end pointed at its own fake and its own keyring, since signing in changes the
// secret store (the session is kept only in a keyring).

let fake: AuthFake;
let keyring: SecretService;
let folders: BackendFolders;
let backend: Backend;

async function start(): Promise<Backend> {
  return startBackend(folders, 0, { env: { ...keyring.env, OSTREL_TEST_AUTH_ORIGIN: fake.origin } });
}

test.beforeEach(async () => {
  fake = await startAuthFake();
  keyring = await startSecretService();
  folders = makeFolders();
  backend = await start();
  await fake.configure({ publishable_key: await pagePublishableKey(backend.origin) });
});

test.afterEach(async () => {
  await backend.stop();
  await fake.stop();
  await keyring.stop();
  removeFolders(folders);
});

async function openPage(page: Page) {
  await page.goto(await backend.pageAddress());
  await expect(page.getByTestId('mode-chip')).toBeVisible();
}

const statusBar = (page: Page) => page.getByTestId('status-bar');

test('a code from the fake signs the user in, and the session survives a restart but not an offline start', async ({ page }) => {
  // Three starts of the back end.
  test.setTimeout(120_000);
  const email = 'ada@example.com';
  await openPage(page);
  await statusBar(page).getByRole('button', { name: 'Sign in' }).click();
  const dialog = page.getByRole('dialog', { name: 'Sign in or sign up' });
  await dialog.getByLabel('Email address').fill(email);
  await dialog.getByRole('button', { name: 'Send verification code' }).click();
  await expect(dialog).toContainText(`We sent an 8-digit code to ${email}`);
  await expect(dialog.getByRole('button', { name: /Resend code in \d+s/ })).toBeDisabled();

  const verify = dialog.getByRole('button', { name: 'Verify' });
  await expect(verify).toBeDisabled();
  await dialog.getByLabel('Digit 1').focus();
  await page.keyboard.type(await fake.code(email));
  await verify.click();
  await expect(dialog).toHaveCount(0);
  await expect(statusBar(page).getByRole('button', { name: 'Sign in' })).toHaveCount(0);
  // The link is gone, and the page says why.
  await expect(page.getByText(`Signed in as ${email}`)).toBeVisible();

  // The session is in the secret store only: nothing of it in the page's local storage.
  const stored = JSON.parse(String(await invokeCommand(backend, 'get_auth_session'))) as { access_token: string; refresh_token: string };
  expect(stored.access_token.split('.')).toHaveLength(3);
  const local = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
  expect(local).not.toContain(stored.access_token);
  expect(local).not.toContain(stored.refresh_token);
  expect(local).not.toContain('supabase');

  // A restart signs the user in without the dialog.
  await backend.stop();
  backend = await start();
  await openPage(page);
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Account' }).click();
  await expect(page.getByTestId('account-email')).toHaveText(email);
  await expect(statusBar(page).getByRole('button', { name: 'Sign in' })).toHaveCount(0);

  // Started while the backend cannot be reached: signed out for now, the stored session kept.
  await fake.configure({ mode: 'unreachable' });
  await backend.stop();
  backend = await start();
  await openPage(page);
  await expect(statusBar(page).getByRole('button', { name: 'Sign in' })).toBeVisible();
  expect(await invokeCommand(backend, 'get_auth_session')).not.toBeNull();
  await fake.configure({ mode: 'normal' });
  await page.reload();
  await expect(page.getByTestId('mode-chip')).toBeVisible();
  await expect(statusBar(page).getByRole('button', { name: 'Sign in' })).toHaveCount(0);

  // Signing out forgets the stored session.
  await page.getByTestId('mode-chip').click();
  await page.getByRole('menuitem', { name: 'AI settings…' }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Account' }).click();
  await page.getByRole('button', { name: 'Sign out' }).click();
  await expect(statusBar(page).getByRole('button', { name: 'Sign in' })).toBeVisible();
  expect(await invokeCommand(backend, 'get_auth_session')).toBeNull();
});

test('a rate-limited code request says so and stays on the e-mail step', async ({ page }) => {
  await fake.configure({ mode: 'rate_limited' });
  await openPage(page);
  await statusBar(page).getByRole('button', { name: 'Sign in' }).click();
  const dialog = page.getByRole('dialog', { name: 'Sign in or sign up' });
  await dialog.getByLabel('Email address').fill('ada@example.com');
  await dialog.getByRole('button', { name: 'Send verification code' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Too many attempts. Please wait a moment.');
  await expect(dialog.getByLabel('Email address')).toBeVisible();
});

test('without a chat model the chip offers the download, and the cloud asks for a sign-in', async ({ page }) => {
  await openPage(page);
  const chip = page.getByTestId('mode-chip');
  await expect(chip).toHaveText('Local · No model installed');
  await expect(chip).toHaveAttribute('data-tone', 'strong');

  await chip.click();
  const menu = page.getByRole('menu', { name: 'AI mode' });
  await expect(menu.getByRole('menuitemradio', { name: /Local · No model installed/ })).toContainText('Download model');
  await expect(menu.getByRole('menuitemradio', { name: /Cloud · Not signed in/ })).toContainText('Sign In');
  await menu.getByRole('menuitemradio', { name: /Cloud · Not signed in/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Sign in or sign up' });
  await expect(dialog).toBeVisible();
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(chip).toHaveText('Local · No model installed');

  await chip.click();
  await page.getByRole('menu', { name: 'AI mode' }).getByRole('menuitemradio', { name: /Local/ }).click();
  await expect(page.getByRole('heading', { name: 'Models', exact: true })).toBeVisible();
});
