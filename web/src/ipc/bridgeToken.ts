// The browser bridge's session.
//
// `ostrel serve` prints the page address with a one-time code ("?code=..."). The page takes the code
// out of the address at once (so that neither history, bookmarks nor a copied address keep it) and
// exchanges it with the back end for a session token, which it keeps in session storage: it must not
// outlive the tab, so never local storage. The back end keeps its sessions across restarts, so the
// kept token goes on working when Ostrel is started again on the same port.

export const BRIDGE_TOKEN_KEY = 'ostrel.bridgeToken';

/** The parts of the browser that session handling touches, so that tests can pass their own. */
export interface TokenEnvironment {
  readonly location: { readonly href: string };
  readonly sessionStorage: Pick<Storage, 'getItem' | 'setItem'>;
  readonly history: { replaceState(data: unknown, unused: string, url?: string | URL | null): void };
  readonly historyState?: unknown;
}

/** What the page starts with: a code to exchange (from the address) and the token kept in this tab. */
export interface BridgeCredentials {
  readonly code: string | null;
  readonly token: string | null;
}

/**
 * Takes the one-time code out of the address (removing it, and any older "token" parameter, from the
 * address bar) and reads the token kept earlier in this tab. Empty values count as none.
 */
export function takeBridgeCredentials(env: TokenEnvironment): BridgeCredentials {
  const url = new URL(env.location.href);
  const code = url.searchParams.get('code');
  if (url.searchParams.has('code') || url.searchParams.has('token')) {
    url.searchParams.delete('code');
    url.searchParams.delete('token');
    env.history.replaceState(env.historyState ?? null, '', `${url.pathname}${url.search}${url.hash}`);
  }
  return { code: code !== null && code !== '' ? code : null, token: keptToken(env.sessionStorage) };
}

function keptToken(storage: Pick<Storage, 'getItem'>): string | null {
  try {
    const kept = storage.getItem(BRIDGE_TOKEN_KEY);
    return kept !== null && kept !== '' ? kept : null;
  } catch {
    return null;
  }
}

/** Keeps `token` for this tab (storage can be disabled; the token then lives as long as the page). */
export function keepBridgeToken(storage: Pick<Storage, 'setItem'>, token: string): void {
  try {
    storage.setItem(BRIDGE_TOKEN_KEY, token);
  } catch {
    // Nothing to do: the page keeps the token in memory.
  }
}

/** The code in a pasted address ("http://127.0.0.1:47390/?code=..."), or the pasted text as a bare code. */
export function codeFromPastedAddress(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  try {
    const code = new URL(trimmed).searchParams.get('code');
    return code !== null && code !== '' ? code : null;
  } catch {
    return /^[0-9a-f]{16,}$/i.test(trimmed) ? trimmed : null;
  }
}
