// Undoing the rules a chat turn saved into the document's memory.

import { toast } from 'sonner';
import { documentDetails } from '../ipc/api';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { chat } from './chatStore';
import { rulesAfterUndo } from './formats';
import type { ChatEntry } from './types';
import { nullable, optional, readAnswer, shaped } from '../ipc/answerReader';

export const OPEN_TO_UNDO = 'Open the document to undo the saved rule.';
export const UNDO_FAILED = 'Could not undo the saved rule.';

function editorFilePath(): string | null {
  const path = useCurrentDocumentStore.getState().filePath;
  if (path === null || path.startsWith('virtual://')) return null;
  return path;
}

export async function undoSavedRule(entry: ChatEntry, editorDocumentId: string | null): Promise<void> {
  const changes = entry.memoryChanges;
  if (changes === undefined || changes.undone === true) return;
  const path = editorDocumentId === entry.documentId ? editorFilePath() : null;
  if (path === null) {
    toast.info(OPEN_TO_UNDO);
    return;
  }
  try {
    const details = readAnswer('get_document_details', await documentDetails.get(path), nullable(shaped<{ memory?: { constraints?: unknown } }>({ memory: optional(shaped()) })));
    const current = Array.isArray(details?.memory?.constraints) ? details.memory.constraints.filter((rule): rule is string => typeof rule === 'string') : [];
    await documentDetails.update(path, { memory: { constraints: rulesAfterUndo(changes.rulesBefore, changes.addedRules, current) } });
  } catch (error) {
    console.error('[Chat] undo of a saved rule failed:', error);
    toast.error(UNDO_FAILED);
    return;
  }
  chat.updateMessage(entry.documentId, entry.id, { memoryChanges: { ...changes, undone: true } });
  window.dispatchEvent(new CustomEvent('ostrel:frontmatter-changed', { detail: { path } }));
}
