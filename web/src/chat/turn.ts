// One chat turn: the user's message goes to the back end's agent in the current AI mode, and the
// answer comes back as an assistant entry, cards and staged edits. Also the queue of messages typed
// while a turn runs: each starts when the turn before it has ended.

import { llm, localEngine } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { currentAccessToken } from '../auth/api';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { blockerFor } from '../statusBar/api';
import { readEngineStatus } from '../stores/engineStatus';
import { useDocumentsStore } from '../stores/documentsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { getActiveEditor } from '../stores/activeEditor';
import { useUserContextStore, type UserContextSnapshot } from '../stores/userContextStore';
import { markersStore } from '../markers/api';
import { markCompletedIfBackground } from '../documents/api';
import { queryClient } from '../stores/queryClient';
import { chat, chatStore } from './chatStore';
import { chatTarget } from './chatTarget';
import { shownText, stageTurnMutations, type Mutation } from './staging';
import { processOrchestrationTools } from './toolProcessing';
import { buildUserContext, markersDigest, pendingPlanDigest } from './userContext';
import type { ChatAttachmentMeta, ToolCall } from './types';
import { readAnswer, shaped } from '../ipc/answerReader';
import { failureInWords } from '../api/failureWords';

export interface TurnRequest {
  readonly documentId: string;
  readonly documentTitle: string;
  readonly userMessage: string;
  readonly userContext?: UserContextSnapshot;
  readonly attachments?: readonly ChatAttachmentMeta[];
}

interface TurnAnswer {
  readonly content?: string;
  readonly status?: string;
  readonly thinking?: string;
  readonly tool_calls?: readonly ToolCall[];
  readonly mutations?: readonly Mutation[];
  readonly cancelled?: boolean;
  readonly empty_retries?: number;
  readonly content_truncation?: { readonly injected_words: number; readonly total_words: number };
  readonly memory_changes?: { readonly added_rules: readonly string[]; readonly rules_before: readonly string[] };
}

export const EDIT_REVIEW_STOP = 'AGENT_STOP:EDIT_REVIEW:';

/** The message a local-mode blocker stopped, kept for a retry on the cloud. */
let waitingForCloud: { readonly documentId: string; readonly message: string; readonly blockerId: string; readonly attachments?: readonly ChatAttachmentMeta[] } | null = null;

export const takeCloudRetry = (documentId: string) => {
  if (waitingForCloud?.documentId !== documentId) return null;
  const taken = waitingForCloud;
  waitingForCloud = null;
  return taken;
};

/** The path of a document id: its indexed row, else the selected tab's path. */
function pathOf(documentId: string): string | null {
  const row = useDocumentsStore.getState().documents.find((candidate) => candidate.id === documentId);
  if (row !== undefined) return row.filePath;
  const target = chatTarget();
  if (target.documentId === documentId) return target.path;
  return documentId.startsWith('virtual://') ? documentId : null;
}

/** The editor's text when the editor shows this document. */
export function editorTextFor(documentId: string): string | null {
  const shown = shownText(documentId);
  if (shown !== null) return shown;
  const path = pathOf(documentId);
  const current = useCurrentDocumentStore.getState();
  if (path === null || current.filePath !== path) return null;
  return getActiveEditor(path)?.getDocText() ?? current.content;
}

export const snapshotUserContext = (): UserContextSnapshot => getActiveEditor()?.getUserContext() ?? useUserContextStore.getState().getSnapshot();

function userContextFor(request: TurnRequest, docText: string | null) {
  if (request.userContext === undefined) return undefined;
  const digest = markersDigest(markersStore.getState().getMarkersForDocument(request.documentId));
  return buildUserContext(request.userContext, docText, digest, pendingPlanDigest(chat.getMessages(request.documentId)));
}

async function installedChatModels(): Promise<boolean> {
  try {
    return (readEngineStatus(await localEngine.status())?.models.length ?? 0) > 0;
  } catch {
    return false;
  }
}

const CHOOSE_MODEL_BLOCKER = {
  reason: 'local_model_required',
  title: 'Choose a chat model',
  description: 'Pick which downloaded model to use for chat in Settings → AI.',
  actions: [{ id: 'choose-model', type: 'choose_model' as const, label: 'Choose model', primary: true }],
};

function addBlocker(documentId: string, blocker: NonNullable<ReturnType<typeof blockerFor>>): string {
  return chat.addMessage(documentId, { messageType: 'blocker_result', source: { type: 'assistant' }, status: 'pending', blockerResult: blocker });
}

function handleResult(documentId: string, answer: TurnAnswer): void {
  const toolCalls = answer.tool_calls ?? [];
  const truncation = answer.content_truncation;
  const memory = answer.memory_changes;
  const assistantId = chat.addMessage(documentId, {
    messageType: 'assistant',
    source: { type: 'assistant' },
    content: answer.content ?? '',
    // The turn waits for the user's review or answers.
    ...(answer.status === 'waiting_for_user' ? { status: 'pending' as const } : {}),
    ...(answer.thinking !== undefined ? { thinking: answer.thinking } : {}),
    ...(toolCalls.length > 0 ? { toolCalls } : {}),
    ...(truncation !== undefined ? { contentTruncation: { injectedWords: truncation.injected_words, totalWords: truncation.total_words } } : {}),
    ...(memory !== undefined && memory.added_rules.length > 0 ? { memoryChanges: { addedRules: memory.added_rules, rulesBefore: memory.rules_before } } : {}),
  });
  const docText = editorTextFor(documentId);
  processOrchestrationTools(documentId, assistantId, toolCalls, docText);

  const mutations = answer.mutations ?? [];
  if (mutations.length > 0) {
    const writeSetId = (setId: string) => {
      const review = newestPendingReview(documentId);
      if (review?.editReviewResult !== undefined) chat.updateMessage(documentId, review.id, { editReviewResult: { ...review.editReviewResult, editSetId: setId } });
    };
    const outcome = stageTurnMutations(documentId, mutations, writeSetId);
    if (outcome === 'deferred') console.info(`[Chat] Deferred ${mutations.length} mutations for doc=${documentId} (editor ${useCurrentDocumentStore.getState().filePath ?? 'none'})`);
    if (outcome === 'applied' && toolCalls.some((call) => call.tool_name === 'edit_document' && call.output.startsWith(EDIT_REVIEW_STOP))) {
      const review = newestPendingReview(documentId);
      if (review?.editReviewResult !== undefined) {
        chat.updateMessage(documentId, review.id, { editReviewResult: { ...review.editReviewResult, status: 'accepted', acceptedCount: mutations.length, rejectedCount: 0 } });
      }
      setTimeout(() => void resumeAgent(`User auto-accepted all ${mutations.length} edit(s).`), 0);
    }
  }
  if (toolCalls.some((call) => call.tool_name === 'edit_document' || call.tool_name === 'append_content')) {
    void queryClient.invalidateQueries({ queryKey: ['annotations', documentId] });
    void queryClient.invalidateQueries({ queryKey: ['document', documentId] });
  }
}

export function newestPendingReview(documentId: string) {
  return [...chat.getMessages(documentId)].reverse().find((entry) => entry.messageType === 'edit_review_result' && entry.editReviewResult?.status === 'pending');
}

/** The failure of a turn, as the chat's error entry shows it. */
export function turnErrorText(error: unknown): string {
  const text = errorText(error);
  return text === '' ? 'Failed to get response' : text;
}

/**
 * Whether a turn's late answer or failure is to be dropped: a Stop ended the turn (its abort handle
 * fired), or, before the call was made, nothing runs for the document any more. A stopped turn's
 * result may arrive while the next question runs; it must neither answer nor end that question.
 */
export function isStaleTurn(controller: AbortController | null, documentLoading: boolean): boolean {
  if (controller !== null) return controller.signal.aborted;
  return !documentLoading;
}

/** The error entry's words for a failed turn: what failed, in the user's words, and the text it came with. */
export function turnErrorProgress(error: unknown): { errorMessage: string; errorDetail: string | null } {
  const words = failureInWords(turnErrorText(error));
  return { errorMessage: words.sentence, errorDetail: words.detail };
}

/** Adds the error entry of a failed turn; it is no answer and stays out of the model's history. */
function addTurnError(documentId: string, error: unknown): void {
  chat.addMessage(documentId, {
    messageType: 'execution_progress',
    source: { type: 'assistant' },
    status: 'error',
    executionProgress: turnErrorProgress(error),
  });
}

/** Runs one turn for a document, and then the next queued message when there is one. */
export async function runTurn(request: TurnRequest): Promise<void> {
  const { documentId } = request;
  chat.setLoading(documentId, true);
  const filePath = pathOf(documentId);
  let cancelled = false;
  let answered = false;
  let controller: AbortController | null = null;
  try {
    const mode = useAiSettingsStore.getState().llmMode;
    let authToken: string | undefined;
    if (mode === 'cloud') {
      const token = currentAccessToken();
      if (token === null) {
        addBlocker(documentId, blockerFor('needs-auth', { mode, modelsLoaded: true, chatModelInstalled: await installedChatModels(), signedIn: false })!);
        chat.clearQueue(documentId);
        return;
      }
      authToken = token;
    } else if (useAiSettingsStore.getState().localChatModel === null) {
      const installed = await installedChatModels();
      const blocker = installed ? CHOOSE_MODEL_BLOCKER : blockerFor('needs-model', { mode, modelsLoaded: true, chatModelInstalled: false, signedIn: currentAccessToken() !== null })!;
      const blockerId = addBlocker(documentId, blocker);
      waitingForCloud = { documentId, message: request.userMessage, blockerId, ...(request.attachments !== undefined ? { attachments: request.attachments } : {}) };
      chat.clearQueue(documentId);
      return;
    }
    const docText = editorTextFor(documentId);
    controller = new AbortController();
    chat.setAbortController(documentId, controller);
    // The agent reads the conversation from the stored rows: the saves of this chat come first.
    await chat.flushSaves(documentId);
    if (controller.signal.aborted) {
      cancelled = true;
      return;
    }
    const answer = readAnswer('chat_document_with_tools', await llm.chatDocumentWithTools({
      provider: mode === 'cloud' ? 'Cloud' : 'Local',
      documentId,
      message: request.userMessage,
      ...(docText !== null ? { documentContent: docText } : {}),
      documentTitle: request.documentTitle,
      userContext: userContextFor(request, docText),
      authToken,
      ...(filePath !== null ? { filePath } : {}),
      ...(request.attachments !== undefined && request.attachments.length > 0 ? { attachments: [...request.attachments] } : {}),
    }), shaped<TurnAnswer>());
    if (isStaleTurn(controller, chat.isDocumentLoading(documentId)) || answer?.cancelled === true) {
      cancelled = true;
      return;
    }
    if ((answer.empty_retries ?? 0) > 0) console.info(`[Chat] ${mode === 'cloud' ? 'Cloud' : 'Local'} agent retried empty response ${answer.empty_retries}× before completing`);
    handleResult(documentId, answer);
    answered = true;
  } catch (error) {
    if (isStaleTurn(controller, chat.isDocumentLoading(documentId))) {
      cancelled = true;
      return;
    }
    addTurnError(documentId, error);
  } finally {
    // A Stop already ended this turn's bookkeeping, and a new turn may have begun since: only a turn
    // that still holds the document's handle clears it.
    const ours = controller === null || chatStore.getState().abortControllers[documentId] === controller;
    if (ours) {
      chat.clearAbortController(documentId);
      chat.clearInflightUserMessage(documentId);
    }
    const editor = getActiveEditor(useDocumentsStore.getState().selectedPath);
    if (editor !== null) void editor.reloadFrontmatter().catch(() => undefined);
    if (!cancelled && chat.getQueue(documentId).length > 0) setTimeout(() => void startNextQueued(documentId), 0);
    else if (!cancelled || ours) {
      chat.setLoading(documentId, false);
      if (answered) markCompletedIfBackground(documentId, filePath);
    }
  }
}

/**
 * Asks the failed turn of an error entry again: the entry goes, and the user's message before it
 * runs once more without a second user entry. Nothing happens while a turn of the chat runs.
 */
export async function retryFailedTurn(documentId: string, errorEntryId: string): Promise<void> {
  if (chat.isDocumentLoading(documentId)) return;
  const entries = chat.getMessages(documentId);
  const at = entries.findIndex((entry) => entry.id === errorEntryId);
  if (at < 0) return;
  const question = entries.slice(0, at).reverse().find((entry) => entry.messageType === 'user');
  if (question === undefined) return;
  chat.removeMessage(documentId, errorEntryId);
  chat.setAnchor(documentId, question.id);
  chat.setInflightUserMessage(documentId, question.id, question.content ?? '', question.attachments);
  await runTurn({
    documentId,
    documentTitle: titleOf(documentId),
    userMessage: question.content ?? '',
    userContext: snapshotUserContext(),
    ...(question.attachments !== undefined && question.attachments.length > 0 ? { attachments: question.attachments } : {}),
  });
}

/** The title a turn names its document by. */
export function titleOf(documentId: string): string {
  const target = chatTarget();
  if (target.documentId === documentId && target.title !== null) return target.title;
  const row = useDocumentsStore.getState().documents.find((candidate) => candidate.id === documentId);
  return row?.title ?? 'Untitled';
}

/** Adds the user's entry, makes it the anchor and the message in flight, and runs its turn. */
export function sendUserMessage(documentId: string, content: string, snapshot: UserContextSnapshot, attachments?: readonly ChatAttachmentMeta[], omitted = false): Promise<void> {
  const id = chat.addMessage(documentId, {
    messageType: 'user',
    source: { type: 'user' },
    content,
    ...(attachments !== undefined && attachments.length > 0 ? { attachments } : {}),
    ...(omitted ? { attachmentsOmitted: true } : {}),
  });
  chat.setAnchor(documentId, id);
  chat.setInflightUserMessage(documentId, id, content, attachments);
  return runTurn({ documentId, documentTitle: titleOf(documentId), userMessage: content, userContext: snapshot, ...(attachments !== undefined && attachments.length > 0 ? { attachments } : {}) });
}

let sendWithImagesImpl: ((documentId: string, content: string, images: readonly import('./types').PendingAttachment[], snapshot: UserContextSnapshot) => Promise<void>) | null = null;

/** Set by the submit module, which owns storing images. */
export function setSendWithImages(send: typeof sendWithImagesImpl): void {
  sendWithImagesImpl = send;
}

/** Starts the oldest queued message of a document (only while it is loading). */
export async function startNextQueued(documentId: string): Promise<void> {
  if (!chat.isDocumentLoading(documentId)) return;
  const next = chat.dequeueMessage(documentId);
  if (next === null) {
    chat.setLoading(documentId, false);
    return;
  }
  if (next.reply === true) {
    await sendReply(documentId, next.content);
    return;
  }
  const snapshot = snapshotUserContext();
  if (next.attachments !== undefined && next.attachments.length > 0 && sendWithImagesImpl !== null) {
    await sendWithImagesImpl(documentId, next.content, next.attachments, snapshot);
    return;
  }
  await sendUserMessage(documentId, next.content, snapshot);
}

/**
 * Sends a reply to the agent (the outcome of a review, answers to its questions) in the selected
 * document's chat. While a turn of that chat runs the reply waits in the queue, so two turns never
 * run under one cancel key.
 */
export async function resumeAgent(text: string): Promise<void> {
  const documentId = chatTarget().documentId;
  if (documentId === null) return;
  if (chat.isDocumentLoading(documentId)) {
    if (!chat.enqueueMessage(documentId, text, undefined, true)) console.warn('[Chat] reply to the agent dropped: the queue is full');
    return;
  }
  await sendReply(documentId, text);
}

/** The reply's entry (the model reads it as the user's turn; the chat shows it as a system line) and its turn. */
async function sendReply(documentId: string, text: string): Promise<void> {
  const id = chat.addMessage(documentId, { messageType: 'user', source: { type: 'reply' }, content: text });
  chat.setAnchor(documentId, id);
  await runTurn({ documentId, documentTitle: titleOf(documentId), userMessage: text });
}
