// The chat card of a run: the progress card it starts as, the error it may end with, and the
// result card it turns into (with the markers of a result that shows highlights).

import { chat, deactivateOtherAssessments, type ChatEntry, type NewChatEntry } from '../../chat/api';
import { carryOverDecisions, markersFromMessage, markersStore, snapResultTargets, type MarkerMessage } from '../../markers/api';
import { resultToMessage, type OstrelResult } from '../../ostrelResults/api';
import { resolveOstrelIcon, type OstrelItem } from '../catalogue';
import { OstrelExecutionError } from './executionError';
import type { ExecutionContext } from './runOstrel';

export type CardErrorType = 'timeout' | 'llm_error' | 'parse_error' | 'render_error' | 'validation_error' | 'refused' | 'unknown';

const ERROR_TYPES: Readonly<Record<string, CardErrorType>> = {
  TIMEOUT: 'timeout',
  LLM_ERROR: 'llm_error',
  PROVIDER_ERROR: 'llm_error',
  PARSE_ERROR: 'parse_error',
  RENDER_ERROR: 'render_error',
  QUOTA_EXCEEDED: 'validation_error',
  REFUSED: 'refused',
};

export const cardErrorType = (error: unknown): CardErrorType => (error instanceof OstrelExecutionError ? (ERROR_TYPES[error.code] ?? 'unknown') : 'unknown');

export interface DerivedFrom {
  readonly messageId: string;
  readonly ostrelId: string;
  readonly ostrelName: string;
}

export function ostrelSource(recipe: OstrelItem) {
  return { type: 'ostrel' as const, ostrelId: recipe.id, ostrelName: recipe.name, ostrelIcon: resolveOstrelIcon(recipe.ui?.icon ?? recipe.id) };
}

export function progressEntry(recipe: OstrelItem, documentId: string, context: ExecutionContext, selectionText: string | null, derivedFrom?: DerivedFrom): NewChatEntry {
  const source = ostrelSource(recipe);
  return {
    messageType: 'execution_progress',
    source,
    status: 'executing',
    ...(derivedFrom !== undefined ? { derivedFrom } : {}),
    inputContext: selectionText !== null ? { type: 'selection', documentId, selectionText } : { type: 'document', documentId },
    executionProgress: { ostrelId: recipe.id, ostrelName: recipe.name, ostrelIcon: source.ostrelIcon, context },
  };
}

export function updateProgress(documentId: string, messageId: string, changes: Record<string, unknown>): void {
  const entry = chat.getMessage(documentId, messageId);
  if (entry === undefined) return;
  chat.updateMessage(documentId, messageId, { executionProgress: { ...(entry.executionProgress ?? {}), ...changes } });
}

export function showError(documentId: string, messageId: string, error: unknown): void {
  const message = error instanceof Error && error.message !== '' ? error.message : 'Execution failed';
  const detail = error instanceof OstrelExecutionError ? error.detail : null;
  const entry = chat.getMessage(documentId, messageId);
  if (entry === undefined) return;
  chat.updateMessage(documentId, messageId, {
    // A text that streamed in before the failure was no answer: the card shows the error.
    messageType: 'execution_progress',
    textResult: undefined,
    status: 'error',
    executionProgress: { ...(entry.executionProgress ?? {}), errorMessage: message, errorDetail: detail, errorType: cardErrorType(error) },
  });
}

/**
 * Turns the card into the result's card: the user's decisions on its earlier result carried over,
 * other assessments switched off when this one shows itself, and its markers rebuilt.
 */
export function showResult(documentId: string, messageId: string, result: OstrelResult, durationMs: number, cutOff: boolean, docText: string | null): void {
  const entry = chat.getMessage(documentId, messageId);
  if (entry === undefined) return;
  const { shouldAutoActivate, ...fields } = resultToMessage(result, durationMs);
  let next: MarkerMessage = { id: messageId, ...fields };
  if (docText !== null) next = snapResultTargets(next, docText);
  next = carryOverDecisions(entry as ChatEntry & MarkerMessage, next);
  if (shouldAutoActivate && (fields.messageType === 'traffic_light_result' || fields.messageType === 'playbook_result')) deactivateOtherAssessments(documentId, messageId);
  const { id: _id, ...data } = next;
  chat.updateMessage(documentId, messageId, {
    ...(data as Partial<ChatEntry>),
    status: 'completed',
    isActive: shouldAutoActivate,
    executionProgress: undefined,
    ...(cutOff ? { cutOff: true } : {}),
  });
  markersStore.getState().clearBySource(documentId, { type: 'agent', messageId });
  const updated = chat.getMessage(documentId, messageId);
  if (shouldAutoActivate && updated !== undefined) markersStore.getState().addMarkers(markersFromMessage(documentId, updated as ChatEntry & MarkerMessage), docText ?? undefined);
}

/** Turns the card into the review card of a staged edit. */
export function showEditReview(documentId: string, messageId: string, editSetId: string, summary: string): void {
  chat.updateMessage(documentId, messageId, {
    messageType: 'edit_review_result',
    status: 'completed',
    // The card is the review now: a stored result or progress would stand before it in the saved
    // row and come back in its place after a reload.
    textResult: undefined,
    executionProgress: undefined,
    editReviewResult: { editSetId, summary, editCount: 1, status: 'pending' },
  });
}
