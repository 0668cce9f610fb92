// Which entries the user may delete, and how their deletion is confirmed.

import { MARKER_ENTRY_TYPES, type ChatEntry } from './types';

const KEPT_TYPES = new Set(['user', 'assistant', 'execution_progress', 'choice_result', 'blocker_result']);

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
