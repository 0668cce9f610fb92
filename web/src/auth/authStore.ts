// The signed-in user and session, the one-time-code flow, and the session's life across restarts.
//
// Signed out -> (code sent) code step -> (verified) signed in -> (sign-out, or the backend reports
// "SIGNED_OUT") signed out. A stored session is restored at start without the dialog. The client
// refreshes the access token by itself; every new session reaches the store through the change
// subscription and is stored again, so the secret store always holds the newest refresh token.

import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { createAuthBackend, type AuthBackend, type AuthSession, type AuthUser } from './authBackend';
import { messageOf, sendCodeErrorText, SIGN_IN_UNAVAILABLE } from './authErrors';
import { forgetSession, persistSession, readStoredSession } from './sessionPersistence';
import { setAccessTokenSource } from '../api';

export interface AuthState {
  user: AuthUser | null;
  session: AuthSession | null;
  isLoading: boolean;
  isInitialized: boolean;
  error: string | null;
  otpEmail: string | null;
  otpSentAt: number | null;
  /** Restores the stored session and follows the session's changes; answers the function that stops following. */
  initialize(): Promise<() => void>;
  sendOtpCode(email: string): Promise<void>;
  verifyOtpCode(code: string): Promise<void>;
  cancelOtpFlow(): void;
  signOut(): Promise<void>;
  clearError(): void;
}

export type AuthStore = UseBoundStore<StoreApi<AuthState>>;

/** A store over `makeBackend` (the real client by default), created on first use. */
export function createAuthStore(makeBackend: () => AuthBackend | null = createAuthBackend, now: () => number = Date.now): AuthStore {
  let backend: AuthBackend | null | undefined;
  const client = (): AuthBackend | null => {
    if (backend === undefined) backend = makeBackend();
    return backend;
  };
  const required = (): AuthBackend => {
    const found = client();
    if (found === null) throw new Error(SIGN_IN_UNAVAILABLE);
    return found;
  };

  return create<AuthState>()((set, get) => ({
    user: null,
    session: null,
    isLoading: false,
    isInitialized: false,
    error: null,
    otpEmail: null,
    otpSentAt: null,

    initialize: async () => {
      set({ isLoading: true, error: null });
      let stop = () => {};
      try {
        const auth = client();
        if (auth !== null) {
          const stored = await readStoredSession();
          if (stored !== null) {
            const answer = await auth.setSession(stored);
            if (answer.error === null && answer.session !== null) {
              set({ user: answer.user ?? answer.session.user ?? null, session: answer.session });
              await persistSession(answer.session);
            } else if (answer.error !== null && auth.isNetworkFailure(answer.error)) {
              // Offline at start: the stored session may well be good, so the next start tries it again.
              console.warn('Session restore failed (transient) — keeping stored token:', answer.error);
              set({ user: null, session: null });
            } else {
              console.info('[auth] the stored session was refused:', answer.error);
              await forgetSession();
              set({ user: null, session: null });
            }
          }
          stop = auth.onChange((event, session) => {
            set({ user: session?.user ?? null, session });
            if (session !== null) void persistSession(session);
            if (event === 'SIGNED_OUT') void forgetSession();
          });
        }
      } catch (error) {
        console.error('Auth initialization error:', error);
        set({ error: messageOf(error) });
      } finally {
        set({ isLoading: false, isInitialized: true });
      }
      return stop;
    },

    sendOtpCode: async (email) => {
      set({ isLoading: true, error: null });
      try {
        const { error } = await required().sendCode(email);
        if (error !== null) throw error;
        set({ otpEmail: email, otpSentAt: now(), isLoading: false });
      } catch (error) {
        set({ error: sendCodeErrorText(messageOf(error)), isLoading: false });
        throw error;
      }
    },

    verifyOtpCode: async (code) => {
      const email = get().otpEmail;
      if (email === null) {
        set({ error: 'No email set for verification' });
        return;
      }
      set({ isLoading: true, error: null });
      try {
        const answer = await required().verifyCode(email, code);
        if (answer.error !== null) throw answer.error;
        if (answer.session === null) throw new Error('The code was accepted, but no session came back. Please try again.');
        set({ user: answer.user ?? answer.session.user ?? null, session: answer.session, otpEmail: null, otpSentAt: null, isLoading: false });
        await persistSession(answer.session);
      } catch (error) {
        set({ error: messageOf(error), isLoading: false });
        throw error;
      }
    },

    cancelOtpFlow: () => set({ otpEmail: null, otpSentAt: null, error: null }),

    signOut: async () => {
      set({ isLoading: true, error: null });
      try {
        const auth = client();
        if (auth !== null) {
          const { error } = await auth.signOut();
          if (error !== null) throw error;
        }
        await forgetSession();
        set({ user: null, session: null });
      } catch (error) {
        set({ error: messageOf(error) });
        throw error;
      } finally {
        set({ isLoading: false });
      }
    },

    clearError: () => set({ error: null }),
  }));
}

export const useAuthStore = createAuthStore();

/** The access token of the signed-in user, for the cloud's requests. */
export const currentAccessToken = (): string | null => useAuthStore.getState().session?.access_token ?? null;

// The maker's API client sits below the sign-in and takes the token from it through this source.
setAccessTokenSource(currentAccessToken);
