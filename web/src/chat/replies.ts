// The replies that resume the agent after it stopped for the user: the outcome of an edit review,
// the answers to its questions, and the same message again on the cloud after a local blocker.

import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { getActiveEditor } from '../stores/activeEditor';
import { useDocumentsStore } from '../stores/documentsStore';
import { chat } from './chatStore';
import { chatTarget } from './chatTarget';
import { onReviewComplete as listenForReviews, type ReviewedEdit } from './staging';
import { newestPendingReview, resumeAgent, runTurn, snapshotUserContext, takeCloudRetry } from './turn';
import type { ChoiceResultData } from './types';

const first = (text: string, count: number) => Array.from(text).slice(0, count).join('');

/** The report of a finished review, as the agent reads it. */
export function reviewReport(accepted: readonly ReviewedEdit[], rejected: readonly ReviewedEdit[]): string {
  const total = accepted.length + rejected.length;
  if (rejected.length === 0) return `User reviewed edits: Accepted all ${total} changes.`;
  if (accepted.length === 0) return `User reviewed edits: Rejected all ${total} changes.`;
  const lines = rejected.map((edit) => `- Rejected: ${edit.type} '${first(edit.oldText, 30)}' → '${first(edit.newText, 30)}'`);
  return [`User reviewed edits: Accepted ${accepted.length}/${total} changes.`, ...lines].join('\n');
}

/** The review entry a finished set belongs to: an Ostrel's card names its set, the agent's is the newest pending one. */
function reviewEntryOf(documentId: string, setId: string, fromAgent: boolean) {
  if (fromAgent) return newestPendingReview(documentId);
  return chat.getMessages(documentId).find((entry) => entry.messageType === 'edit_review_result' && setId !== '' && entry.editReviewResult?.editSetId === setId);
}

export function onReviewComplete(setId: string, accepted: readonly ReviewedEdit[], rejected: readonly ReviewedEdit[], source: 'agent' | 'ostrel' | null): void {
  const documentId = chatTarget().documentId;
  if (documentId === null) return;
  const fromAgent = source === 'agent' || source === null;
  const review = reviewEntryOf(documentId, setId, fromAgent);
  if (review?.editReviewResult !== undefined) {
    const status = rejected.length === 0 ? 'accepted' : accepted.length === 0 ? 'rejected' : 'partial';
    chat.updateMessage(documentId, review.id, {
      editReviewResult: {
        ...review.editReviewResult,
        status,
        acceptedCount: accepted.length,
        rejectedCount: rejected.length,
        rejectedDetails: rejected.map((edit) => ({ oldText: edit.oldText, newText: edit.newText })),
      },
    });
  }
  requestAnimationFrame(() => {
    const editor = getActiveEditor(useDocumentsStore.getState().selectedPath);
    void (editor?.saveReviewed() ?? Promise.resolve()).catch(() => undefined);
    if (fromAgent) void resumeAgent(reviewReport(accepted, rejected));
  });
}

/** The reply of answered questions, as the agent reads it. */
export function choiceReply(choice: ChoiceResultData, answers: Readonly<Record<string, string>>, consentEntry: boolean): string {
  const lines = choice.prompts.map((prompt) => {
    const answer = answers[prompt.id] ?? prompt.answer;
    const shown = answer === undefined || answer === '' ? '(no answer)' : answer;
    if (consentEntry && prompt.id === 'semantic_search_all') return `WORKSPACE_SEARCH_CONSENT: ${shown}`;
    return `- ${prompt.question.replace(/\s+/g, ' ').trim()}: ${shown}`;
  });
  return ['User answered:', ...lines].join('\n');
}

export async function answerChoice(messageId: string, answers: Readonly<Record<string, string>>): Promise<void> {
  const documentId = chatTarget().documentId;
  if (documentId === null) return;
  const entry = chat.getMessage(documentId, messageId);
  const choice = entry?.choiceResult;
  if (entry === undefined || choice === undefined) return;
  chat.updateMessage(documentId, messageId, {
    choiceResult: {
      ...choice,
      status: 'answered',
      answeredAt: new Date().toISOString(),
      prompts: choice.prompts.map((prompt) => {
        const answer = answers[prompt.id] ?? prompt.answer;
        return answer === undefined ? prompt : { ...prompt, answer };
      }),
    },
  });
  const consent = entry.source.type === 'agent' && entry.source.toolName === 'semantic_search';
  await resumeAgent(choiceReply(choice, answers, consent));
}

/** After a local blocker, the same message again on the cloud, without a second user entry. */
export function retryChatOnCloud(documentId: string, title: string): void {
  const retry = takeCloudRetry(documentId);
  if (retry === null) return;
  chat.removeMessage(documentId, retry.blockerId);
  setTimeout(() => {
    if (useAiSettingsStore.getState().llmMode !== 'cloud') console.info('[Chat] retry on the cloud while the mode is still local');
    void runTurn({
      documentId,
      documentTitle: title,
      userMessage: retry.message,
      userContext: snapshotUserContext(),
      ...(retry.attachments !== undefined ? { attachments: retry.attachments } : {}),
    });
  }, 0);
}

/** Registers the review-complete handler with the staged edits. */
export function installReviewHandler(): () => void {
  return listenForReviews(onReviewComplete);
}
