import { describe, expect, it } from 'vitest';
import { BRIDGE_TOKEN_KEY, codeFromPastedAddress, keepBridgeToken, takeBridgeCredentials, type TokenEnvironment } from './bridgeToken';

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

describe('takeBridgeCredentials', () => {
  it('takes the code out of the address and reads the token kept in this tab', () => {
    const { env, replaced } = environment('http://127.0.0.1:4000/?code=abc123&view=x#frag', { [BRIDGE_TOKEN_KEY]: 'kept' });
    expect(takeBridgeCredentials(env)).toEqual({ code: 'abc123', token: 'kept' });
    expect(replaced).toEqual(['/?view=x#frag']);
  });

  it('a reload has no code and keeps the address; an old token parameter is removed and ignored', () => {
    const reload = environment('http://127.0.0.1:4000/', { [BRIDGE_TOKEN_KEY]: 'kept' });
    expect(takeBridgeCredentials(reload.env)).toEqual({ code: null, token: 'kept' });
    expect(reload.replaced).toEqual([]);
    const old = environment('http://127.0.0.1:4000/index.html?token=secret&code=');
    expect(takeBridgeCredentials(old.env)).toEqual({ code: null, token: null });
    expect(old.replaced).toEqual(['/index.html']);
  });

  it('survives storage that throws', () => {
    const denied = () => {
      throw new Error('denied');
    };
    const env: TokenEnvironment = {
      location: { href: 'http://127.0.0.1:4000/?code=c' },
      sessionStorage: { getItem: denied, setItem: denied },
      history: { replaceState: () => undefined },
    };
    expect(takeBridgeCredentials(env)).toEqual({ code: 'c', token: null });
    expect(() => keepBridgeToken(env.sessionStorage, 't')).not.toThrow();
  });
});

describe('codeFromPastedAddress', () => {
  it.each([
    ['http://127.0.0.1:47390/?code=0a1b2c3d4e5f6a7b', '0a1b2c3d4e5f6a7b'],
    ['  0a1b2c3d4e5f6a7b8c9d  ', '0a1b2c3d4e5f6a7b8c9d'],
    ['http://127.0.0.1:47390/', null],
    ['not an address', null],
    ['', null],
  ])('%j gives %j', (text, code) => {
    expect(codeFromPastedAddress(text)).toBe(code);
  });
});
