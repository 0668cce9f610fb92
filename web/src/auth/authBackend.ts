// The page's one client of the hosted authentication backend, behind the few calls the auth store
// makes. The client keeps the session in memory only and never looks at the address: the page
// persists the session itself, in the back end's secret store, and never in local storage.

import { createClient, isAuthRetryableFetchError } from '@supabase/supabase-js';
import { clientConfig } from '../api/clientConfig';

export interface AuthUser {
  readonly id: string;
  readonly email?: string | null;
}

export interface AuthSession {
  readonly access_token: string;
  readonly refresh_token: string;
  readonly user?: AuthUser | null;
}

export interface SessionAnswer {
  readonly session: AuthSession | null;
  readonly user: AuthUser | null;
  readonly error: unknown;
}

export interface AuthBackend {
  setSession(tokens: { access_token: string; refresh_token: string }): Promise<SessionAnswer>;
  /** Sends a one-time code, creating the account when there is none. */
  sendCode(email: string): Promise<{ error: unknown }>;
  verifyCode(email: string, code: string): Promise<SessionAnswer>;
  signOut(): Promise<{ error: unknown }>;
  /** Follows the session's changes (sign-in, refresh, sign-out); answers the function that stops it. */
  onChange(listener: (event: string, session: AuthSession | null) => void): () => void;
  /** The client's retryable network failure (offline, a refused connection, a gateway error). */
  isNetworkFailure(error: unknown): boolean;
}

/** The real client, or null when the page has no authentication backend configured. */
export function createAuthBackend(): AuthBackend | null {
  const config = clientConfig();
  if (config === null) return null;
  const client = createClient(config.supabaseUrl, config.supabaseAnonKey, {
    auth: { autoRefreshToken: true, persistSession: false, detectSessionInUrl: false },
  });
  const auth = client.auth;
  return {
    setSession: async (tokens) => {
      const { data, error } = await auth.setSession(tokens);
      return { session: data.session, user: data.user, error };
    },
    sendCode: async (email) => {
      const { error } = await auth.signInWithOtp({ email, options: { shouldCreateUser: true } });
      return { error };
    },
    verifyCode: async (email, code) => {
      const { data, error } = await auth.verifyOtp({ email, token: code, type: 'email' });
      return { session: data.session, user: data.user, error };
    },
    signOut: async () => {
      const { error } = await auth.signOut();
      return { error };
    },
    onChange: (listener) => {
      const { data } = auth.onAuthStateChange((event, session) => listener(event, session));
      return () => data.subscription.unsubscribe();
    },
    isNetworkFailure: (error) => isAuthRetryableFetchError(error),
  };
}
