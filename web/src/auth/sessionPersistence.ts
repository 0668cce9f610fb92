// The signed-in session kept across restarts: the JSON text of its two tokens in the back end's
// secret store under "supabase_session". Nothing of it is ever written to or read from local
// storage: both transports give the page the shell's secret store, and local storage is open to any
// script of the page's origin.

import { settings } from '../ipc/api';

export const SESSION_SECRET_KEY = 'supabase_session';

export interface StoredTokens {
  readonly access_token: string;
  readonly refresh_token: string;
}

/** The stored tokens, or null when none are stored, the store cannot be read or the text is not two tokens. */
export async function readStoredSession(): Promise<StoredTokens | null> {
  let text: unknown;
  try {
    text = await settings.getAuthSession();
  } catch (error) {
    console.debug('Keychain retrieval unavailable:', error);
    return null;
  }
  if (typeof text !== 'string') return null;
  try {
    const parsed = JSON.parse(text) as unknown;
    if (parsed === null || typeof parsed !== 'object') return null;
    const { access_token, refresh_token } = parsed as Record<string, unknown>;
    if (typeof access_token !== 'string' || typeof refresh_token !== 'string' || access_token === '' || refresh_token === '') return null;
    return { access_token, refresh_token };
  } catch {
    return null;
  }
}

/** Stores the session's tokens; a store that cannot be written leaves the session to this run. */
export async function persistSession(session: StoredTokens): Promise<void> {
  const text = JSON.stringify({ access_token: session.access_token, refresh_token: session.refresh_token });
  try {
    await settings.setSecret(SESSION_SECRET_KEY, text);
  } catch (error) {
    console.warn('Keychain storage failed — session will not survive a restart:', error);
  }
}

/** Forgets the stored session; a failure to delete is ignored. */
export async function forgetSession(): Promise<void> {
  try {
    await settings.deleteSecret(SESSION_SECRET_KEY);
  } catch (error) {
    console.debug('[auth] could not delete the stored session:', error);
  }
}
