// Running again the sections a batch run left failed, from the retry token kept in the chat entry.
// Every refusal is an answer with the user's sentence, never an exception, and leaves the entry
// as it was. Two retries of one entry never run together.

import { chat, type ChatEntry } from '../../chat/api';
import { ostrels as ostrelsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { currentAccessToken } from '../../auth/api';
import { useOstrelsUiStore } from '../catalogue';
import { messageTypeToOutputType } from '../../ostrelResults/api';
import { currentMode } from '../models/modelRequest';
import { showResult } from '../run/progressCard';
import { keptToken, parseMerged } from './batchRun';
import { openDocumentText } from './openDocument';
import { partialSummary, retryableToken } from './partialSummary';
import type { BatchResult, BatchRetryToken } from './types';
import { aString, readAnswer, shaped } from '../../ipc/answerReader';

export const RETRY_RUNNING = 'A retry is already running.';
export const RETRY_SIGN_IN = 'Sign in to retry on cloud.';
export const RETRY_OPEN_DOCUMENT = 'Open the document to retry.';

export interface RetryAnswer {
  readonly ok: boolean;
  readonly error?: string;
}

const running = new Set<string>();

/** The duration the entry's result already carries. */
function earlierDuration(entry: ChatEntry): number {
  const record = entry as ChatEntry & { playbookResult?: { durationMs?: number }; textResult?: { executionTimeMs?: number } };
  return record.playbookResult?.durationMs ?? record.textResult?.executionTimeMs ?? 0;
}

export async function retryFailedSections(documentId: string, messageId: string, executionId: string): Promise<RetryAnswer> {
  const entry = chat.getMessage(documentId, messageId);
  const token = entry === undefined ? null : retryableToken(entry.batchRetry);
  const outputType = entry === undefined ? null : messageTypeToOutputType(entry.messageType);
  if (entry === undefined || token === null || outputType === null) return { ok: false };
  const key = `${documentId}:${messageId}`;
  if (running.has(key)) return { ok: false, error: RETRY_RUNNING };
  const mode = currentMode();
  const authToken = currentAccessToken();
  if (mode === 'cloud' && authToken === null) return { ok: false, error: RETRY_SIGN_IN };
  const text = openDocumentText(documentId);
  if (text === null) return { ok: false, error: RETRY_OPEN_DOCUMENT };

  const context = { ...(token.context ?? { variables: {} }), content: text.trim() };
  running.add(key);
  const started = Date.now();
  try {
    let answer: BatchResult;
    try {
      // The token goes back exactly as the back end made it; only the page's `context` rides along.
      answer = readAnswer('retry_ostrel_batch', await ostrelsApi.retryBatch(executionId, context, mode, token as BatchRetryToken, mode === 'cloud' ? (authToken ?? undefined) : undefined), shaped<BatchResult>({ content: aString }));
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
    if (answer.cancelled === true) return { ok: true };
    const processed = parseMerged(answer.content, useOstrelsUiStore.getState().getOstrel(token.ostrel_id), outputType);
    const current = openDocumentText(documentId) ?? text;
    showResult(documentId, messageId, processed, earlierDuration(entry) + (Date.now() - started), answer.cut_off === true, current);
    chat.updateMessage(documentId, messageId, {
      batchRetry: keptToken(answer.retry, token.context),
      batchPartial: partialSummary(answer.failed_sections, answer.retry),
    });
    return { ok: true };
  } finally {
    running.delete(key);
  }
}
