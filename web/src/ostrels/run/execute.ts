// Running an Ostrel once it is decided: the progress card in the document's chat, the run itself,
// and what its end does (the result card, a staged edit for a selection or the insert caret, an
// error card or a blocker card). Runs are tracked by execution id, so that they can be cancelled.
//
// AI text never enters the document here: a replacement or an insertion is staged for review.

import { chat } from '../../chat/api';
import { ostrels as ostrelsApi, llm } from '../../ipc/api';
import { useLegalStore } from '../../firstRun/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { getActiveEditor } from '../../stores/activeEditor';
import { blockInsertion } from '../../editor/viewMath';
import { handOverMutations, shownEditorFor, stagedEditsStore, keepBoundingBreaks } from '../../stagedEdits/api';
import { applyMissingClausesMode, missingClausesMode } from '../../ostrelResults/api';
import { useOstrelsUiStore } from '../catalogue';
import { isActionRequired } from '../models/llmError';
import { CUT_OFF_MESSAGE, OstrelExecutionError } from './executionError';
import { useOstrelExecutionStore } from './executionStore';
import { newExecutionId } from './executionIds';
import { markCompletedIfBackground } from '../../documents/api';
import { insertPosition, resultMarkdown } from './insertion';
import { progressEntry, showEditReview, showError, showResult, updateProgress } from './progressCard';
import { runWholeBatch } from '../batch/batchRun';
import { runOstrel, type OstrelRunOutcome } from './runOstrel';
import type { ExecutionRequest } from './executionRequest';

export const EMPTY_SELECTION_RESULT = 'The model returned an empty result — your selection was left unchanged. Please try again.';
export const LEGAL_UNREAD = 'Cannot execute Ostrel: the required legal acceptances could not be read. Restart Ostrel and try again.';

const controllers = new Map<string, AbortController>();

/** The refusal of runs while the legal documents are not all accepted, or could not be read. */
function legalRefusal(): string | null {
  const legal = useLegalStore.getState();
  if (!legal.settled) return LEGAL_UNREAD;
  if (legal.pending.length > 0) return `Cannot execute Ostrel: ${legal.pending.length} legal document(s) still pending acceptance`;
  return null;
}

/** The text of the open document when it is the run's file; null otherwise. */
function openText(filePath: string | null): string | null {
  const current = useCurrentDocumentStore.getState();
  if (filePath === null || current.filePath !== filePath) return null;
  return getActiveEditor(filePath)?.getDocText() ?? current.content;
}

function stageInsertion(request: ExecutionRequest, outcome: OstrelRunOutcome, messageId: string | null): boolean {
  const destination = request.destination;
  const markdown = resultMarkdown(outcome.processed);
  const view = shownEditorFor(request.documentId);
  if (destination === undefined || markdown === null || view === null || openText(request.filePath) === null) return false;
  const text = view.state.doc.toString();
  const pos = insertPosition(text, destination.pos, destination.anchorBefore);
  const block = blockInsertion(text, pos, markdown);
  const setId = stagedEditsStore.getState().stageResolvedEdit(request.documentId, { from: pos, to: pos, oldText: '', newText: block.insert }, 'ostrel');
  if (setId !== '' && messageId !== null) showEditReview(request.documentId, messageId, setId, `${request.ostrelItem.name} — inserted at the cursor`);
  return setId !== '';
}

function stageReplacement(request: ExecutionRequest, content: string, messageId: string | null): void {
  const selection = request.selectionText as string;
  const open = shownEditorFor(request.documentId) !== null && openText(request.filePath) !== null;
  const summary = `${request.ostrelItem.name} — applied to selection${open ? '' : ' (deferred)'}`;
  const setId = handOverMutations(request.documentId, [{ type: 'replace', find: selection, replace: keepBoundingBreaks(selection, content) }], 'ostrel', (staged) => {
    if (messageId !== null && staged !== '') showEditReview(request.documentId, messageId, staged, summary);
  });
  if (messageId !== null && setId === '' && !open) showEditReview(request.documentId, messageId, '', summary);
}

async function run(id: string, request: ExecutionRequest, messageId: string | null, controller: AbortController): Promise<void> {
  const { ostrelItem: recipe, documentId, context, selectionText, destination } = request;
  const executions = useOstrelExecutionStore.getState();
  const cancelled = () => controller.signal.aborted || useOstrelExecutionStore.getState().getExecution(id) === undefined;
  let chainSteps = request.chainSteps ?? [];
  // A whole run too large for one call runs as one batch step in the back end.
  if (chainSteps.length === 0 && request.estimate?.will_batch === true && request.estimate.execution_available === true) chainSteps = [{ ostrel_id: recipe.id }];
  let stopListening = () => undefined as void;
  if (chainSteps.length > 0 && messageId !== null) {
    stopListening = ostrelsApi.onBatchProgress((payload) => {
      const event = payload as { execution_id?: unknown; index?: unknown; total?: unknown };
      if (event.execution_id !== id || typeof event.index !== 'number' || typeof event.total !== 'number') return;
      updateProgress(documentId, messageId, { section: { index: event.index + 1, total: event.total } });
    });
  }
  const whole = (request.chainSteps ?? []).length === 0 && selectionText === null && destination === undefined && context.content === (openText(request.filePath) ?? '').trim();

  // A text answer shows in its card while it streams in.
  let streamed = '';
  const onToken = (text: string) => {
    streamed += text;
    if (messageId !== null && recipe.output.type === 'text' && !cancelled()) {
      chat.updateMessage(documentId, messageId, { messageType: 'text_result', status: 'executing', textResult: { text: streamed } });
    }
    request.onToken?.(text);
  };

  try {
    const outcome = await runOstrel(recipe, context, {
      ...request.executeOptions,
      onToken,
      chainSteps,
      onStepStart: (step) => {
        if (messageId === null || (request.chainSteps ?? []).length === 0) return;
        updateProgress(documentId, messageId, { step: { index: step.stepIndex + 1, total: step.totalSteps, label: step.ostrelId }, section: undefined });
      },
      signal: controller.signal,
      executionId: id,
      wholeDocument: whole,
    });
    const processed = applyMissingClausesMode(outcome.processed, missingClausesMode(recipe.output.missing_clauses, whole ? 'whole' : 'fragment'));
    const result = { ...outcome, processed };
    if (cancelled()) return;
    if (result.meta.cutOff && (selectionText !== null || destination !== undefined)) throw new OstrelExecutionError(CUT_OFF_MESSAGE, 'LLM_ERROR', recipe.id, true);
    const selectionTextResult = selectionText !== null && processed.type === 'text' && destination === undefined;
    if (selectionTextResult && processed.type === 'text' && processed.content.trim() === '') throw new OstrelExecutionError(EMPTY_SELECTION_RESULT, 'PARSE_ERROR', recipe.id, true);

    const docText = openText(request.filePath);
    if (messageId !== null) showResult(documentId, messageId, processed, result.meta.duration, result.meta.cutOff, docText ?? (selectionText === null ? context.content : null));
    if (destination !== undefined) stageInsertion(request, result, messageId);
    else if (selectionTextResult && processed.type === 'text') stageReplacement(request, processed.content, messageId);

    executions.updateExecution(id, { status: 'completed', result });
    markCompletedIfBackground(documentId, request.filePath);
    request.onSuccess?.(result);
  } catch (error) {
    if (cancelled()) return;
    if (isActionRequired(error)) {
      if (messageId !== null) chat.removeMessage(documentId, messageId);
      executions.updateExecution(id, { status: 'failed', error });
      request.onActionRequired?.(error, { ostrelId: recipe.id, ostrelName: recipe.name, ostrelIcon: recipe.ui?.icon, context, documentId });
      return;
    }
    if (messageId !== null) showError(documentId, messageId, error);
    executions.updateExecution(id, { status: 'failed', error });
    request.onError?.(error);
  } finally {
    const catalogue = useOstrelsUiStore.getState();
    // A later run on the same document may have taken the mark over; it keeps it.
    if (catalogue.executingOstrels[documentId] === recipe.id) catalogue.setExecuting(documentId, null);
    controllers.delete(id);
    stopListening();
  }
}

/** Starts a run and answers its id; refuses before anything starts while legal documents wait. */
export function execute(request: ExecutionRequest): string {
  const refusal = legalRefusal();
  if (refusal !== null) throw new Error(refusal);
  const id = newExecutionId();
  let messageId: string | null = null;
  if (request.skipProgressMessage !== true) {
    messageId = chat.addMessage(request.documentId, progressEntry(request.ostrelItem, request.documentId, request.context, request.selectionText, request.derivedFrom));
    chat.setAnchor(request.documentId, messageId);
  }
  const catalogue = useOstrelsUiStore.getState();
  catalogue.setExecuting(request.documentId, request.ostrelItem.id);
  catalogue.addToRecent(request.ostrelItem.id);
  useOstrelExecutionStore.getState().registerExecution({
    id,
    documentId: request.documentId,
    startDocumentId: request.documentId,
    filePath: request.filePath,
    ostrelId: request.ostrelItem.id,
    ostrelItem: request.ostrelItem,
    status: 'running',
    progressMessageId: messageId,
    selectionText: request.selectionText,
    ...(request.destination !== undefined ? { destination: request.destination } : {}),
    startedAt: Date.now(),
  });
  const controller = new AbortController();
  controllers.set(id, controller);
  // A whole recipe too large for one call runs as a batch that keeps its failed sections for a retry.
  const wholeBatch = (request.chainSteps ?? []).length === 0 && request.estimate?.will_batch === true && request.estimate.execution_available === true;
  if (wholeBatch && request.destination === undefined && !(request.selectionText !== null && request.ostrelItem.output.type === 'text')) {
    void runWholeBatch({ executionId: id, request, messageId, signal: controller.signal }).finally(() => controllers.delete(id));
  } else void run(id, request, messageId, controller);
  return id;
}

/** Cancels a run: its card goes, the back end stops its chat call and its batch, the record goes. */
export function cancel(executionId: string): void {
  controllers.get(executionId)?.abort();
  controllers.delete(executionId);
  const store = useOstrelExecutionStore.getState();
  const record = store.getExecution(executionId);
  if (record === undefined) return;
  const catalogue = useOstrelsUiStore.getState();
  if (catalogue.executingOstrels[record.documentId] === record.ostrelId) catalogue.setExecuting(record.documentId, null);
  if (record.progressMessageId !== null) chat.removeMessage(record.documentId, record.progressMessageId);
  llm.cancelChat(record.startDocumentId).catch((error: unknown) => console.warn('[ostrels] cancel_chat IPC failed:', error));
  ostrelsApi.cancelBatch(executionId).catch((error: unknown) => console.warn('[ostrels] cancel_ostrel_batch IPC failed:', error));
  store.removeExecution(executionId);
}
