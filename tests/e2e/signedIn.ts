// A signed-in session for the browser tests that use the cloud: the sign-in fake and a private
// keyring (the session is kept only in a keyring), a back end of the test's own pointed at them and
// at the fake that plays the model, with the cloud as its AI mode, and the sign-in through the
// status bar's dialog.
import { expect, type Page } from '@playwright/test';
import { invokeCommand, startBackend, type Backend, type BackendFolders } from './backend';
import { pagePublishableKey, startAuthFake, type AuthFake } from './authFake';
import { startSecretService, type SecretService } from './secretService';

/** The email address the tests sign in with. */
export const SIGN_IN_EMAIL = 'ada@example.com';

/** The sign-in fake and the keyring that a signed-in back end needs. */
export interface SignInFakes {
  readonly auth: AuthFake;
  readonly keyring: SecretService;
  /** Ends the sign-in fake, then the keyring. */
  stop(): Promise<void>;
}

export async function startSignInFakes(): Promise<SignInFakes> {
  const auth = await startAuthFake();
  let keyring: SecretService;
  try {
    keyring = await startSecretService();
  } catch (error) {
    await auth.stop();
    throw error;
  }
  return {
    auth,
    keyring,
    stop: async () => {
      await auth.stop();
      await keyring.stop();
    },
  };
}

/**
 * Starts a back end with `folders` that signs in against `fakes` and asks the model at
 * `cloudOrigin` (the cloud-proxy fake or the maker's API fake), tells the sign-in fake the
 * publishable key the back end gives the page, and sets the AI mode to the cloud. `env` is added
 * to the back end's environment.
 */
export async function startCloudBackend(folders: BackendFolders, fakes: SignInFakes, cloudOrigin: string, env: NodeJS.ProcessEnv = {}): Promise<Backend> {
  const backend = await startBackend(folders, 0, {
    env: { ...fakes.keyring.env, ...env, OSTREL_TEST_AUTH_ORIGIN: fakes.auth.origin, OSTREL_TEST_CLOUD_ORIGIN: cloudOrigin },
  });
  try {
    await fakes.auth.configure({ publishable_key: await pagePublishableKey(backend.origin) });
    await invokeCommand(backend, 'set_setting', { key: 'llm_mode', value: 'cloud' });
  } catch (error) {
    await backend.stop();
    throw error;
  }
  return backend;
}

/** Signs in through the status bar's dialog with the code the sign-in fake sent. */
export async function signIn(page: Page, auth: AuthFake): Promise<void> {
  await page.getByTestId('status-bar').getByRole('button', { name: 'Sign in' }).click();
  const dialog = page.getByRole('dialog', { name: 'Sign in or sign up' });
  await dialog.getByLabel('Email address').fill(SIGN_IN_EMAIL);
  await dialog.getByRole('button', { name: 'Send verification code' }).click();
  await dialog.getByLabel('Digit 1').focus();
  await page.keyboard.type(await auth.code(SIGN_IN_EMAIL));
  await dialog.getByRole('button', { name: 'Verify' }).click();
  await expect(dialog).toHaveCount(0);
}

export interface OpenSignedInOptions {
  /** Waits for the empty window (no document open yet) before signing in. */
  readonly emptyState?: boolean;
}

/** Opens the page of `backend` and signs in. */
export async function openSignedIn(page: Page, backend: Backend, auth: AuthFake, options: OpenSignedInOptions = {}): Promise<void> {
  await page.goto(await backend.pageAddress());
  if (options.emptyState === true) await expect(page.getByTestId('empty-state')).toBeVisible();
  await signIn(page, auth);
}

