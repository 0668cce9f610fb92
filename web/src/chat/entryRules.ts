// Which entries the user may delete, and how their deletion is confirmed.

import { MARKER_ENTRY_TYPES, type ChatEntry } from './types';

const KEPT_TYPES = new Set(['user', 'assistant', 'execution_progress', 'choice_result', 'blocker_result']);

/** The text of a turn that stopped to wait for the user without words of its own. */
const WAITING_WITHOUT_TEXT = 'Done.';

/**
 * An answer's text as the chat shows it. A turn that waits for the user (a review, questions) with no
 * words of its own says "Done.", kept for the model's history; shown, it would claim the work was
 * finished before the user saw it, and the card after it says what the agent waits for.
 */
export function shownAnswerText(entry: ChatEntry): string {
  const content = entry.content ?? '';
  return entry.status === 'pending' && content.trim() === WAITING_WITHOUT_TEXT ? '' : content;
}

export function canDeleteEntry(entry: ChatEntry): boolean {
  if (KEPT_TYPES.has(entry.messageType)) return false;
  if (entry.messageType === 'edit_review_result' && entry.editReviewResult?.status === 'pending') return false;
  return entry.status !== 'pending' && entry.status !== 'executing';
}

export function deleteConfirmation(entry: ChatEntry) {
  const withHighlights = MARKER_ENTRY_TYPES.includes(entry.messageType) && entry.isActive === true;
  return {
    title: 'Delete this result?',
    message: withHighlights
      ? 'It will be removed from the chat and its highlights will be taken out of the document. This cannot be undone.'
      : 'It will be removed from the chat. This cannot be undone.',
    confirmLabel: 'Delete',
    destructive: true,
  };
}
