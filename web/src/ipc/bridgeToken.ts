// The browser bridge's per-run token.
//
// `ostrel serve` prints the page address with "?token=..."; the page takes it once, keeps it in
// session storage (it must not outlive the tab, so never local storage) and removes it from the
// address bar so that it is not left in history, bookmarks or a copied address.

export const BRIDGE_TOKEN_KEY = 'ostrel.bridgeToken';

/** The parts of the browser that token handling touches, so that tests can pass their own. */
export interface TokenEnvironment {
  readonly location: { readonly href: string };
  readonly sessionStorage: Pick<Storage, 'getItem' | 'setItem'>;
  readonly history: { replaceState(data: unknown, unused: string, url?: string | URL | null): void };
  readonly historyState?: unknown;
}

/**
 * Returns the bridge token: the one in the address (stored, then removed from the address), else the
 * one kept in session storage from earlier in this tab, else null. An empty token counts as none.
 */
export function takeBridgeToken(env: TokenEnvironment): string | null {
  const url = new URL(env.location.href);
  const fromAddress = url.searchParams.get('token');
  if (url.searchParams.has('token')) {
    url.searchParams.delete('token');
    env.history.replaceState(env.historyState ?? null, '', addressWithoutOrigin(url));
  }
  if (fromAddress !== null && fromAddress !== '') {
    try {
      env.sessionStorage.setItem(BRIDGE_TOKEN_KEY, fromAddress);
    } catch {
      // Storage can be disabled; the token then lives only as long as this page.
    }
    return fromAddress;
  }
  try {
    const kept = env.sessionStorage.getItem(BRIDGE_TOKEN_KEY);
    return kept !== null && kept !== '' ? kept : null;
  } catch {
    return null;
  }
}

function addressWithoutOrigin(url: URL): string {
  return `${url.pathname}${url.search}${url.hash}`;
}
