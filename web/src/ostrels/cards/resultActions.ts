// The plain actions of a result card: replace the selection, insert at the cursor or the end, copy,
// apply tags, set aside and bring back. They act only when the user presses them.

import { toast } from 'sonner';
import { chat, type ChatEntry } from '../../chat/api';
import { editorActions } from './editorActions';
import { replacesSelection } from './cardRules';

export type ResultAction = 'replace' | 'insert_at_cursor' | 'insert_end' | 'copy' | 'apply_tags' | 'dismiss' | 'restore';

export async function copyResultText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (error) {
    console.error('[resultActions] Failed to copy:', error);
    return false;
  }
}

export async function copyWithNotice(text: string): Promise<void> {
  if (await copyResultText(text)) toast.success('Copied to clipboard');
  else toast.error('Failed to copy');
}

const selectedLabels = (entry: ChatEntry) => (entry.listResult?.items ?? []).filter((item) => item.selected).map((item) => item.label);

function copyText(entry: ChatEntry, selectedText?: string): string {
  if (selectedText !== undefined && selectedText !== '') return selectedText;
  if (entry.textResult !== undefined && entry.textResult.text !== '') return entry.textResult.text;
  const labels = selectedLabels(entry);
  if (labels.length > 0) return labels.join(', ');
  if (entry.jsonResult !== undefined) return JSON.stringify(entry.jsonResult.data, null, 2);
  return '';
}

/** The result actions of one document's cards. */
export function resultActions(documentId: string) {
  const editor = editorActions(documentId);

  return async function handleAction(messageId: string, action: ResultAction, selectedText?: string): Promise<void> {
    const entry = chat.getMessage(documentId, messageId);
    if (entry === undefined) {
      console.warn('[useResultActions] Message not found:', messageId);
      return;
    }
    const text = selectedText !== undefined && selectedText !== '' ? selectedText : (entry.textResult?.text ?? '');
    switch (action) {
      case 'replace': {
        const range = editor.getSelectionRange();
        if (range === null || range.from === range.to) {
          toast.warning('Select text in the editor first');
          return;
        }
        // Only the selection the result was made from is replaced by it.
        if (!replacesSelection(entry, editor.textOf(range))) {
          toast.warning('Select the text this result was made from to replace it');
          return;
        }
        if (editor.replaceRange(range.from, range.to, text)) toast.success('Text replaced');
        else toast.error('Failed to replace text');
        return;
      }
      case 'insert_at_cursor': {
        const range = editor.getSelectionRange();
        if (range === null) {
          toast.warning('No cursor position available');
          return;
        }
        if (editor.insertAt(range.from, text)) toast.success('Text inserted at cursor');
        else toast.error('Failed to insert text');
        return;
      }
      case 'insert_end':
        if (editor.insertAtEnd(text)) toast.success('Text inserted at end');
        else toast.error('Failed to insert text');
        return;
      case 'copy': {
        const copied = copyText(entry, selectedText);
        if (copied === '') toast.warning('Nothing to copy');
        else await copyWithNotice(copied);
        return;
      }
      case 'apply_tags': {
        const labels = selectedLabels(entry);
        if (labels.length === 0) toast.warning('No tags selected');
        else toast(`Apply tags: ${labels.join(', ')} (coming soon)`);
        return;
      }
      case 'dismiss':
        chat.updateMessage(documentId, messageId, { status: 'dismissed' });
        return;
      case 'restore':
        chat.updateMessage(documentId, messageId, { status: 'completed' });
    }
  };
}
