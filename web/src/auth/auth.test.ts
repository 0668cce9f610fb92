// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import type { AuthBackend, AuthSession, SessionAnswer } from './authBackend';
import { NETWORK_ERROR, RATE_LIMITED, sendCodeErrorText } from './authErrors';
import { createAuthStore } from './authStore';
import { emptyCode, isCompleteCode, pastedCode, receiveInBox, resendSecondsLeft } from './codeInput';
import { SESSION_SECRET_KEY } from './sessionPersistence';

class NetworkFailure extends Error {}

const USER = { id: 'user-1', email: 'ada@example.com' };
const session = (suffix: string): AuthSession => ({ access_token: `access-${suffix}`, refresh_token: `refresh-${suffix}`, user: USER });
const signedIn = (value: AuthSession): SessionAnswer => ({ session: value, user: USER, error: null });

/** A scripted authentication backend; `emit` plays a session change as the client would report it. */
function scriptedBackend(overrides: Partial<AuthBackend> = {}) {
  let listener: ((event: string, value: AuthSession | null) => void) | null = null;
  const backend: AuthBackend = {
    setSession: async () => signedIn(session('refreshed')),
    sendCode: async () => ({ error: null }),
    verifyCode: async () => signedIn(session('new')),
    signOut: async () => ({ error: null }),
    onChange: (next) => {
      listener = next;
      return () => {
        listener = null;
      };
    },
    isNetworkFailure: (error) => error instanceof NetworkFailure,
    ...overrides,
  };
  return { backend, emit: (event: string, value: AuthSession | null) => listener?.(event, value) };
}

/** The secret store as a map, through the real command wrappers. */
function secretStore(initial: Record<string, string> = {}) {
  const secrets = { ...initial };
  const fake = installFakeBackend({
    get_auth_session: () => secrets[SESSION_SECRET_KEY] ?? null,
    set_secret: (args) => {
      const { key, value } = args as { key: string; value: string };
      secrets[key] = value;
      return null;
    },
    delete_secret: (args) => {
      delete secrets[(args as { key: string }).key];
      return null;
    },
  });
  return { secrets, fake };
}

const stored = (value: AuthSession) => ({ [SESSION_SECRET_KEY]: JSON.stringify({ access_token: value.access_token, refresh_token: value.refresh_token }) });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  setIpcClient(null);
  localStorage.clear();
});

describe('restoring the session at start', () => {
  it('signs in with the stored tokens and stores the tokens the backend gave back', async () => {
    const { secrets } = secretStore(stored(session('old')));
    const setSession = vi.fn(async () => signedIn(session('refreshed')));
    const store = createAuthStore(() => scriptedBackend({ setSession }).backend);
    await store.getState().initialize();
    expect(setSession).toHaveBeenCalledWith({ access_token: 'access-old', refresh_token: 'refresh-old' });
    expect(store.getState()).toMatchObject({ user: USER, isInitialized: true, isLoading: false, error: null });
    expect(JSON.parse(secrets[SESSION_SECRET_KEY] ?? '')).toEqual({ access_token: 'access-refreshed', refresh_token: 'refresh-refreshed' });
  });

  it.each([
    ['keeps the stored session after a network failure', new NetworkFailure('Failed to fetch'), true],
    ['forgets a session the backend refused', new Error('Invalid Refresh Token: Refresh Token Not Found'), false],
  ])('%s', async (_, error, kept) => {
    const { secrets } = secretStore(stored(session('old')));
    const store = createAuthStore(() => scriptedBackend({ setSession: async () => ({ session: null, user: null, error }) }).backend);
    await store.getState().initialize();
    expect(store.getState()).toMatchObject({ user: null, session: null, isInitialized: true });
    expect(SESSION_SECRET_KEY in secrets).toBe(kept);
  });

  it('never takes a session from local storage or the address', async () => {
    secretStore();
    localStorage.setItem(SESSION_SECRET_KEY, JSON.stringify({ access_token: 'a', refresh_token: 'r' }));
    window.history.replaceState(null, '', '/#access_token=a&refresh_token=r');
    const setSession = vi.fn(async () => signedIn(session('x')));
    const store = createAuthStore(() => scriptedBackend({ setSession }).backend);
    await store.getState().initialize();
    expect(setSession).not.toHaveBeenCalled();
    expect(store.getState().user).toBeNull();
    window.history.replaceState(null, '', '/');
  });

  it('stores every refreshed session and forgets it on "SIGNED_OUT"', async () => {
    const { secrets } = secretStore();
    const scripted = scriptedBackend();
    const store = createAuthStore(() => scripted.backend);
    await store.getState().initialize();
    scripted.emit('TOKEN_REFRESHED', session('second'));
    await settle();
    expect(store.getState().session?.access_token).toBe('access-second');
    expect(JSON.parse(secrets[SESSION_SECRET_KEY] ?? '').refresh_token).toBe('refresh-second');
    scripted.emit('SIGNED_OUT', null);
    await settle();
    expect(store.getState().user).toBeNull();
    expect(SESSION_SECRET_KEY in secrets).toBe(false);
    expect(localStorage.length).toBe(0);
  });

  it('keeps a session that the secret store refused for this run', async () => {
    const { fake } = secretStore();
    fake.handlers.set_secret = () => {
      throw new Error('The keychain is locked');
    };
    const store = createAuthStore(() => scriptedBackend().backend);
    await store.getState().initialize();
    store.setState({ otpEmail: 'ada@example.com' });
    await store.getState().verifyOtpCode('12345678');
    expect(store.getState().session?.access_token).toBe('access-new');
    expect(localStorage.length).toBe(0);
  });
});

describe('the code flow', () => {
  it('sends a code, verifies it and stores the session', async () => {
    const { secrets } = secretStore();
    const verifyCode = vi.fn(async () => signedIn(session('new')));
    const store = createAuthStore(() => scriptedBackend({ verifyCode }).backend, () => 1_000);
    await store.getState().sendOtpCode('ada@example.com');
    expect(store.getState()).toMatchObject({ otpEmail: 'ada@example.com', otpSentAt: 1_000, isLoading: false });
    await store.getState().verifyOtpCode('12345678');
    expect(verifyCode).toHaveBeenCalledWith('ada@example.com', '12345678');
    expect(store.getState()).toMatchObject({ user: USER, otpEmail: null, otpSentAt: null });
    expect(JSON.parse(secrets[SESSION_SECRET_KEY] ?? '').access_token).toBe('access-new');
  });

  it('keeps the step and shows the reason when a request fails', async () => {
    secretStore();
    const store = createAuthStore(() =>
      scriptedBackend({
        sendCode: async () => ({ error: new Error('email rate limit exceeded') }),
        verifyCode: async () => ({ session: null, user: null, error: new Error('Token has expired or is invalid') }),
      }).backend,
    );
    await expect(store.getState().sendOtpCode('ada@example.com')).rejects.toThrow();
    expect(store.getState()).toMatchObject({ error: RATE_LIMITED, otpEmail: null, isLoading: false });
    await store.getState().verifyOtpCode('12345678');
    expect(store.getState().error).toBe('No email set for verification');
    store.setState({ otpEmail: 'ada@example.com' });
    await expect(store.getState().verifyOtpCode('12345678')).rejects.toThrow();
    expect(store.getState()).toMatchObject({ error: 'Token has expired or is invalid', otpEmail: 'ada@example.com', user: null });
    store.getState().cancelOtpFlow();
    expect(store.getState()).toMatchObject({ error: null, otpEmail: null, otpSentAt: null });
  });

  it('signs out at the backend and forgets the stored session', async () => {
    const { secrets } = secretStore(stored(session('old')));
    const store = createAuthStore(() => scriptedBackend().backend);
    await store.getState().initialize();
    await store.getState().signOut();
    expect(store.getState()).toMatchObject({ user: null, session: null, isLoading: false });
    expect(SESSION_SECRET_KEY in secrets).toBe(false);
  });

  it('says sign-in is unavailable without a configured backend', async () => {
    secretStore();
    const store = createAuthStore(() => null);
    await store.getState().initialize();
    expect(store.getState().isInitialized).toBe(true);
    await expect(store.getState().sendOtpCode('ada@example.com')).rejects.toThrow('not available');
  });

  it.each([
    ['Failed to fetch', NETWORK_ERROR],
    ['Load failed', NETWORK_ERROR],
    ['Request rate limit reached', RATE_LIMITED],
    ['Signups not allowed for otp', 'Signups not allowed for otp'],
  ])('words a failed send of %j', (message, text) => {
    expect(sendCodeErrorText(message)).toBe(text);
  });
});

describe('the code boxes', () => {
  const digits = (text: string) => text.split('');

  it.each([
    ['a digit fills its box and moves on', emptyCode(), 0, '4', { code: digits('4') , focus: 1 }],
    ['letters and blanks are dropped', emptyCode(), 2, ' a7', { code: ['', '', '7'], focus: 3 }],
    ['the last box keeps the focus', digits('1234567'), 7, '8', { code: digits('12345678'), focus: 7 }],
    ['an autofill becomes the whole code', digits('9'), 3, '123 456', { code: digits('123456'), focus: 6 }],
    ['an autofill is cut to eight digits', emptyCode(), 0, '1234567890', { code: digits('12345678'), focus: 7 }],
  ])('%s', (_, code, index, text, expected) => {
    const answer = receiveInBox(code, index, text);
    expect(answer?.focus).toBe(expected.focus);
    expect(answer?.code.join('')).toBe(expected.code.join(''));
    expect(answer?.code).toHaveLength(8);
  });

  it('ignores what holds no digit, and takes eight digits out of a pasted text', () => {
    expect(receiveInBox(emptyCode(), 0, 'x-')).toBeNull();
    const pasted = pastedCode('12 34-56 78');
    expect(pasted).toEqual(digits('12345678'));
    expect(isCompleteCode(pasted)).toBe(true);
    expect(isCompleteCode(digits('1234567'))).toBe(false);
  });

  it.each([
    [null, 5_000, 0],
    [0, 0, 60],
    [0, 999, 60],
    [0, 1_000, 59],
    [0, 59_999, 1],
    [0, 61_000, 0],
  ])('resend countdown from %s at %s: %s s', (sentAt, now, left) => {
    expect(resendSecondsLeft(sentAt, now)).toBe(left);
  });
});
