// The page's client of the maker's API: JSON requests with the signed-in user's bearer token (none
// when nobody is signed in), failures as ApiError with the service's sentence, and streamed answers
// read as server-sent events.

import { clientConfig } from './clientConfig';
import { ApiError, errorBodyMessage, readErrorBody } from './apiError';
import { readServerSentEvents, type StreamEvent } from './serverSentEvents';

export const NOT_CONFIGURED = 'The Ostrel cloud service is not configured in this build.';
export const STREAM_FALLBACK = 'Request failed';

export interface RequestOptions {
  readonly method?: string;
  readonly body?: unknown;
  readonly headers?: Readonly<Record<string, string>>;
}

/** Who the client asks and for whom; tests give their own. */
export interface ApiEnvironment {
  readonly baseUrl: () => string | null;
  readonly accessToken: () => string | null;
  readonly fetch: typeof fetch;
}

// The signed-in user's token, as the sign-in feature hands it down (none until it does).
let accessTokenSource: () => string | null = () => null;

/** Sets where the page's requests take the signed-in user's bearer token from. */
export function setAccessTokenSource(source: () => string | null): void {
  accessTokenSource = source;
}

const pageEnvironment: ApiEnvironment = {
  baseUrl: () => clientConfig()?.apiUrl ?? null,
  accessToken: () => accessTokenSource(),
  fetch: (input, init) => globalThis.fetch(input, init),
};

let environment = pageEnvironment;

/** Replaces the environment (tests only); null puts the page's back. */
export function setApiEnvironment(next: ApiEnvironment | null): void {
  environment = next ?? pageEnvironment;
}

function url(path: string): string {
  const base = environment.baseUrl();
  if (base === null) throw new Error(NOT_CONFIGURED);
  return `${base.replace(/\/+$/, '')}${path}`;
}

function headers(extra: Readonly<Record<string, string>> = {}): Record<string, string> {
  const all: Record<string, string> = { 'Content-Type': 'application/json', ...extra };
  const token = environment.accessToken();
  if (token !== null && token !== '') all.Authorization = `Bearer ${token}`;
  return all;
}

export async function request<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const method = options.method ?? 'GET';
  const target = url(path);
  console.info(`[API] ${method} ${target}`);
  let response: Response;
  try {
    response = await environment.fetch(target, {
      method,
      headers: headers(options.headers),
      body: options.body === undefined ? undefined : JSON.stringify(options.body),
    });
  } catch (error) {
    console.error('[API] Fetch failed:', error);
    throw error;
  }
  if (!response.ok) {
    const body = await readErrorBody(response);
    throw new ApiError(response.status, errorBodyMessage(body, response.statusText), body);
  }
  const text = await response.text();
  return (text === '' ? {} : JSON.parse(text)) as T;
}

export const get = <T = unknown>(path: string, extra?: Record<string, string>) => request<T>(path, { headers: extra });
export const post = <T = unknown>(path: string, body: unknown, extra?: Record<string, string>) => request<T>(path, { method: 'POST', body, headers: extra });
export const put = <T = unknown>(path: string, body: unknown, extra?: Record<string, string>) => request<T>(path, { method: 'PUT', body, headers: extra });
export const del = <T = unknown>(path: string, extra?: Record<string, string>) => request<T>(path, { method: 'DELETE', headers: extra });
export { del as delete };

export interface StreamHandle {
  abort(): void;
  /** Settles when the stream ended, failed or was aborted (failures went to `onError`). */
  readonly done: Promise<void>;
}

/**
 * POSTs `body` and hands each event of the answer to `onEvent`. A refusal by status, a transport
 * failure and a read failure go to `onError`; an abort by the caller ends the stream silently.
 */
export function streamPost(path: string, body: unknown, onEvent: (event: StreamEvent) => void, onError: (error: unknown) => void = () => undefined): StreamHandle {
  const controller = new AbortController();
  const run = async () => {
    const target = url(path);
    console.info(`[API] SSE POST ${target}`);
    const response = await environment.fetch(target, { method: 'POST', headers: headers(), body: JSON.stringify(body), signal: controller.signal });
    if (!response.ok) {
      const errorBody = await readErrorBody(response);
      throw new ApiError(response.status, errorBodyMessage(errorBody, STREAM_FALLBACK), errorBody);
    }
    if (response.body === null) return;
    await readServerSentEvents(response.body, onEvent);
  };
  const done = run().catch((error: unknown) => {
    if (controller.signal.aborted) return;
    onError(error);
  });
  return { abort: () => controller.abort(), done };
}
