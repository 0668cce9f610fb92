// A batch run of a whole recipe: the back end cuts the document into sections, calls the model
// for each and merges the answers. The page shows which section runs, turns the merged answer into
// the result card, and keeps the back end's retry token in the entry so that the failed sections
// can be run again later without redoing the others.

import { chat } from '../../chat/api';
import { ostrels as ostrelsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { aString, readAnswer, type Reader, shaped } from '../../ipc/answerReader';
import { currentAccessToken } from '../../auth/api';
import { useOstrelsUiStore } from '../catalogue';
import { isActionRequired, LLMError } from '../models/llmError';
import { currentMode } from '../models/modelRequest';
import { applyMissingClausesMode, missingClausesMode, parseOstrelOutput, PlaybookEnvelopeError, tagPlaybookMode, type OstrelResult } from '../../ostrelResults/api';
import type { OstrelItem } from '../catalogue';
import { CLOUD_AUTH_MESSAGE, OstrelExecutionError } from '../run/executionError';
import { useOstrelExecutionStore } from '../run/executionStore';
import { showError, showResult, updateProgress } from '../run/progressCard';
import type { ExecutionRequest } from '../run/executionRequest';
import type { ExecutionContext, OstrelRunOutcome } from '../run/runOstrel';
import { openFileText } from './openDocument';
import { partialSummary } from './partialSummary';
import type { BatchResult, BatchRetryToken } from './types';

export interface BatchRunOptions {
  readonly executionId: string;
  readonly request: ExecutionRequest;
  /** The run's progress card; null for a run without one. */
  readonly messageId: string | null;
  readonly signal: AbortSignal;
  /** Progress counts parts (of a playbook) rather than sections. */
  readonly countsParts?: boolean;
}

/** Calls the batch command in the current mode; cloud mode needs a signed-in session. */
export async function callBatch<T>(call: (provider: string, authToken: string | undefined) => Promise<unknown>, reader: Reader<T>): Promise<T> {
  const mode = currentMode();
  const token = currentAccessToken();
  if (mode === 'cloud' && token === null) throw new LLMError('auth_required', CLOUD_AUTH_MESSAGE);
  return readAnswer('execute_ostrel_batch', await call(mode, mode === 'cloud' ? (token ?? undefined) : undefined), reader);
}

/** The typed result of a merged answer, as sections give it. */
export function parseMerged(content: string, recipe: OstrelItem | undefined, outputType: BatchResult['output_type']): OstrelResult {
  const parsed = parseOstrelOutput(content, outputType);
  const result = applyMissingClausesMode(parsed, missingClausesMode(recipe?.output.missing_clauses, 'sections'));
  return tagPlaybookMode(result, currentMode());
}

/** The token kept in the entry: the back end's, with the run's context whose content is emptied. */
export function keptToken(token: BatchRetryToken | null | undefined, context: ExecutionContext | undefined): BatchRetryToken | undefined {
  if (token === null || token === undefined) return undefined;
  return { ...token, context: { ...(context ?? { variables: {} }), content: '' } };
}

export async function runWholeBatch(options: BatchRunOptions): Promise<void> {
  const { executionId: id, request, messageId, signal } = options;
  const { ostrelItem: recipe, documentId, context, selectionText } = request;
  const executions = useOstrelExecutionStore.getState();
  const started = executions.getExecution(id)?.startedAt ?? Date.now();
  const cancelled = () => signal.aborted || useOstrelExecutionStore.getState().getExecution(id) === undefined;
  const stopListening = ostrelsApi.onBatchProgress((payload) => {
    const event = payload as { execution_id?: unknown; index?: unknown; total?: unknown };
    if (messageId === null || event.execution_id !== id || typeof event.index !== 'number' || typeof event.total !== 'number') return;
    updateProgress(documentId, messageId, { section: { index: event.index + 1, total: event.total, ...(options.countsParts === true ? { unit: 'part' } : {}) } });
  });

  try {
    const answer = await callBatch((provider, authToken) => ostrelsApi.executeBatch(id, recipe.id, context, provider, authToken), shaped<BatchResult>({ content: aString }));
    if (cancelled()) return;
    if (answer.cancelled === true) {
      if (messageId !== null) chat.removeMessage(documentId, messageId);
      executions.updateExecution(id, { status: 'failed', error: new Error('Cancelled') });
      return;
    }
    const processed = parseMerged(answer.content, recipe, recipe.output.type);
    const outcome: OstrelRunOutcome = {
      rawResponse: answer.content,
      processed,
      meta: { ostrelId: recipe.id, outputType: recipe.output.type, duration: Date.now() - started, cutOff: answer.cut_off === true },
    };
    if (messageId !== null) {
      const docText = openFileText(request.filePath) ?? (selectionText === null ? context.content : null);
      showResult(documentId, messageId, processed, outcome.meta.duration, outcome.meta.cutOff, docText);
      chat.updateMessage(documentId, messageId, {
        batchRetry: selectionText === null ? keptToken(answer.retry, context) : undefined,
        batchPartial: partialSummary(answer.failed_sections, answer.retry),
      });
    }
    executions.updateExecution(id, { status: 'completed', result: outcome });
    request.onSuccess?.(outcome);
  } catch (error) {
    if (cancelled()) return;
    if (isActionRequired(error)) {
      if (messageId !== null) chat.removeMessage(documentId, messageId);
      executions.updateExecution(id, { status: 'failed', error });
      request.onActionRequired?.(error, { ostrelId: recipe.id, ostrelName: recipe.name, ostrelIcon: recipe.ui?.icon, context, documentId });
      return;
    }
    const failure =
      error instanceof PlaybookEnvelopeError
        ? new OstrelExecutionError(error.message, 'PARSE_ERROR', recipe.id, false)
        : new OstrelExecutionError(errorText(error), 'LLM_ERROR', recipe.id, true);
    if (messageId !== null) showError(documentId, messageId, failure);
    executions.updateExecution(id, { status: 'failed', error: failure });
    request.onError?.(failure);
  } finally {
    stopListening();
    const catalogue = useOstrelsUiStore.getState();
    if (catalogue.executingOstrels[documentId] === recipe.id) catalogue.setExecuting(documentId, null);
  }
}
