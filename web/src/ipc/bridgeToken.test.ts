import { describe, expect, it } from 'vitest';
import { BRIDGE_TOKEN_KEY, takeBridgeToken, type TokenEnvironment } from './bridgeToken';

function environment(href: string, stored: Record<string, string> = {}) {
  const storage = new Map(Object.entries(stored));
  const replaced: string[] = [];
  const env: TokenEnvironment = {
    location: { href },
    sessionStorage: {
      getItem: (key) => storage.get(key) ?? null,
      setItem: (key, value) => void storage.set(key, value),
    },
    history: { replaceState: (_data, _unused, url) => void replaced.push(String(url)) },
  };
  return { env, storage, replaced };
}

describe('takeBridgeToken', () => {
  it('takes the token from the address, keeps it in session storage and strips it from the address', () => {
    const { env, storage, replaced } = environment('http://127.0.0.1:4000/?token=abc123&view=x#frag');
    expect(takeBridgeToken(env)).toBe('abc123');
    expect(storage.get(BRIDGE_TOKEN_KEY)).toBe('abc123');
    expect(replaced).toEqual(['/?view=x#frag']);
  });

  it('falls back to the token kept earlier in this tab after a reload', () => {
    const { env, replaced } = environment('http://127.0.0.1:4000/', { [BRIDGE_TOKEN_KEY]: 'kept' });
    expect(takeBridgeToken(env)).toBe('kept');
    expect(replaced).toEqual([]);
  });

  it('a new token in the address replaces the kept one', () => {
    const { env, storage } = environment('http://127.0.0.1:4000/?token=new', { [BRIDGE_TOKEN_KEY]: 'old' });
    expect(takeBridgeToken(env)).toBe('new');
    expect(storage.get(BRIDGE_TOKEN_KEY)).toBe('new');
  });

  it('an empty token is no token, and is still removed from the address', () => {
    const { env, replaced } = environment('http://127.0.0.1:4000/index.html?token=');
    expect(takeBridgeToken(env)).toBeNull();
    expect(replaced).toEqual(['/index.html']);
  });

  it('survives storage that throws', () => {
    const env: TokenEnvironment = {
      location: { href: 'http://127.0.0.1:4000/?token=t' },
      sessionStorage: {
        getItem: () => {
          throw new Error('denied');
        },
        setItem: () => {
          throw new Error('denied');
        },
      },
      history: { replaceState: () => undefined },
    };
    expect(takeBridgeToken(env)).toBe('t');
  });
});
