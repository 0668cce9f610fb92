// Every failure of a model call as one typed error, with the sentence the user sees.

import { ApiError } from '../../api';
import { failureInWords, type FailureKind } from '../../api/failureWords';

export type LLMErrorType = 'timeout' | 'auth_required' | 'rate_limited' | 'provider_error' | 'network' | 'local_model_required' | 'unknown';

export interface LLMErrorDetails {
  readonly usage?: unknown;
  readonly limit?: unknown;
  readonly retryAfter?: unknown;
}

export class LLMError extends Error {
  readonly type: LLMErrorType;
  readonly details: LLMErrorDetails | undefined;
  /** The text the failure came with, when the message is the user's sentence for it. */
  readonly detail: string | null;

  constructor(type: LLMErrorType, message: string, details?: LLMErrorDetails, detail: string | null = null) {
    super(message);
    this.name = 'LLMError';
    this.type = type;
    this.details = details;
    this.detail = detail;
  }
}

/** The user must sign in or install a model first: the run shows a notice, not an error. */
export function isActionRequired(error: unknown): error is LLMError {
  return error instanceof LLMError && (error.type === 'auth_required' || error.type === 'local_model_required');
}

export const UNEXPECTED_ERROR = 'An unexpected error occurred';

type MessageRule = readonly [test: (message: string) => boolean, type: LLMErrorType, shown: string | null];

const has = (...parts: string[]) => (message: string) => parts.some((part) => message.includes(part));

/** Tried in order on the lower-cased message; null shows the message itself. */
const MESSAGE_RULES: readonly MessageRule[] = [
  [has('timeout'), 'timeout', 'Request timed out. Please try again.'],
  [has('requires authentication'), 'auth_required', 'Sign in to use Cloud AI, or switch to a local model.'],
  [has('connection refused', 'econnrefused'), 'provider_error', 'The local AI engine is not running. Open Settings → Models to load a model.'],
  [has('local ai engine cannot start', 'could not load its libraries', 'local ai engine rejected the request'), 'provider_error', null],
  [
    has('exited before becoming healthy', 'did not become healthy'),
    'provider_error',
    'The local AI engine failed to start. Open Settings → Models to see why, or switch to Cloud.',
  ],
  [
    (message) => message.includes('no chat model') || (message.includes('model') && (message.includes('not downloaded') || message.includes('not found'))),
    'local_model_required',
    'No chat model installed. Download one in Settings → Models, or use Cloud.',
  ],
  [has('network', 'fetch failed'), 'network', 'Network error. Please check your connection.'],
  [has('initialize samplers'), 'provider_error', "This model couldn't process the request in this mode. Try a different local model, or switch to Cloud."],
];

const TYPE_BY_KIND: Readonly<Record<FailureKind, LLMErrorType>> = {
  cloud_unreachable: 'network',
  engine_unreachable: 'provider_error',
  engine_answer_unreadable: 'provider_error',
  engine_error: 'provider_error',
};

function fromApiError(error: ApiError): LLMError {
  let type: LLMErrorType;
  if (error.code === 'RATE_LIMITED') type = 'rate_limited';
  else if (error.code === 'INVALID_API_KEY') type = 'provider_error';
  else if (error.status === 401) type = 'auth_required';
  else if (error.status === 429) type = 'rate_limited';
  else if (error.status === 500 || error.status === 502 || error.status === 503) type = 'provider_error';
  else type = 'unknown';
  const body = error.details ?? {};
  const details: LLMErrorDetails = { usage: body.usage, limit: body.limit, retryAfter: body.retry_after };
  return new LLMError(type, error.message, details);
}

export function toLLMError(error: unknown): LLMError {
  if (error instanceof LLMError) return error;
  if (error instanceof ApiError) return fromApiError(error);
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : null;
  if (message === null) return new LLMError('unknown', UNEXPECTED_ERROR);
  // A transport's text (a connection that failed, the engine's reply) in the user's words first.
  const words = failureInWords(message);
  if (words.kind !== null) return new LLMError(TYPE_BY_KIND[words.kind], words.sentence, undefined, words.detail);
  const lower = message.toLowerCase();
  for (const [test, type, shown] of MESSAGE_RULES) {
    if (test(lower)) return new LLMError(type, shown ?? message, undefined, shown === null ? null : message);
  }
  return new LLMError('unknown', message);
}
