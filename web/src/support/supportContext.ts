// What a report is about: where the form was opened from, with a short, path-free summary.

import { redactMessage } from './redaction';

export type ContextSource = 'menu' | 'omnibox' | 'settings' | 'engine_error' | 'chat_error' | 'import_error' | 'model_download_error';

export interface SupportContext {
  readonly source: ContextSource;
  readonly summary: string;
}

export const FIXED_SUMMARIES: Readonly<Record<ContextSource, string>> = {
  menu: 'Opened from the Help menu.',
  omnibox: 'Opened with the /feedback command.',
  settings: 'Opened from Settings.',
  engine_error: 'The local AI engine reported an error.',
  chat_error: 'An AI request in the chat failed.',
  import_error: 'Importing or converting a document failed.',
  model_download_error: 'Downloading a model failed.',
};

const ERROR_SOURCES: ReadonlySet<ContextSource> = new Set(['engine_error', 'chat_error', 'import_error', 'model_download_error']);

/** Whether the form shows the context as its About line. */
export const isErrorSource = (source: ContextSource): boolean => ERROR_SOURCES.has(source);

/** The context for `source`; the engine's and the downloads' own messages are kept, redacted. */
export function makeContext(source: ContextSource, message?: string): SupportContext {
  const fixed = FIXED_SUMMARIES[source];
  if ((source !== 'engine_error' && source !== 'model_download_error') || message === undefined || message.trim() === '')
    return { source, summary: fixed };
  const redacted = redactMessage(message);
  return { source, summary: redacted === '' ? fixed : redacted };
}
