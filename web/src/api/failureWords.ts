// What failed, in the user's words. A model call that fails comes back with the text of whatever
// broke on the way (the HTTP client's "Could not connect to <address>: …", the browser's "Failed to
// fetch", the local engine's "local engine error 500 …: {json}"); an error card says what that means
// for the user, and keeps the text itself as the detail under a disclosure.

/** What kind of thing failed, for the callers that sort failures. */
export type FailureKind = 'cloud_unreachable' | 'engine_unreachable' | 'engine_answer_unreadable' | 'engine_error';

export interface FailureWords {
  /** The sentence the user reads. */
  readonly sentence: string;
  /** The text the failure came with, when the sentence is not that text. */
  readonly detail: string | null;
  readonly kind: FailureKind | null;
}

export const CLOUD_UNREACHABLE = 'The cloud service could not be reached. Check your connection and try again.';
export const ENGINE_UNREACHABLE = 'The local AI engine could not be reached. Open Settings → Models to load a model.';
export const ENGINE_ANSWER_UNREADABLE = "The local model's answer could not be read; try again or choose another model.";
export const ENGINE_ERROR = 'The local AI engine returned an error. Try again, or check Settings → Models.';

/** The cloud service's paths: a connection to them that fails is the cloud's. */
const CLOUD_PATH = /\/api\/(llm|v\d+)\//;

type Rule = readonly [test: (lower: string, text: string) => boolean, kind: FailureKind, sentence: string];

// Tried in order on the text and its lower-cased copy.
const RULES: readonly Rule[] = [
  [(lower, text) => lower.includes('could not connect to') && CLOUD_PATH.test(text), 'cloud_unreachable', CLOUD_UNREACHABLE],
  [(lower) => lower.includes('failed to fetch') || lower.includes('networkerror when attempting to fetch') || lower === 'load failed', 'cloud_unreachable', CLOUD_UNREACHABLE],
  [(lower) => lower.includes('could not connect to'), 'engine_unreachable', ENGINE_UNREACHABLE],
  [(lower) => lower.includes('local engine error') && /peg-native|failed to parse|parse error|does not match the expected format/.test(lower), 'engine_answer_unreadable', ENGINE_ANSWER_UNREADABLE],
  [(lower) => lower.includes('local engine error'), 'engine_error', ENGINE_ERROR],
];

/** The engine's own reason in a "local engine error <status>: <body>" text: its JSON's error.message, or the body, or the status. */
function engineReason(text: string): string {
  const at = text.toLowerCase().indexOf('local engine error');
  if (at < 0) return text;
  const rest = text.slice(at + 'local engine error'.length);
  const colon = rest.indexOf(':');
  const status = (colon < 0 ? rest : rest.slice(0, colon)).trim();
  const body = colon < 0 ? '' : rest.slice(colon + 1).trim();
  try {
    const inner = (JSON.parse(body) as { error?: { message?: unknown } } | null)?.error?.message;
    if (typeof inner === 'string' && inner.trim() !== '') return inner.trim();
  } catch {
    // Not JSON: the body as it came.
  }
  return body !== '' ? body : status;
}

/** `text` in the user's words; a text none of the rules knows is its own sentence. */
export function failureInWords(text: string): FailureWords {
  const lower = text.toLowerCase();
  for (const [test, kind, sentence] of RULES) {
    if (!test(lower, text)) continue;
    const detail = kind === 'engine_error' || kind === 'engine_answer_unreadable' ? engineReason(text) : text;
    return { sentence, detail: detail === '' ? null : detail, kind };
  }
  return { sentence: text, detail: null, kind: null };
}
