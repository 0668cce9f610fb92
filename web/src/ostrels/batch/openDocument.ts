// The current text of a document when it is the one open in the editor.

import { useChatTarget } from '../../chat/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { getActiveEditor } from '../../stores/activeEditor';

/** The open text of the file at `filePath`; null when another file (or none) is open. */
export function openFileText(filePath: string | null): string | null {
  const current = useCurrentDocumentStore.getState();
  if (filePath === null || current.filePath !== filePath) return null;
  return getActiveEditor(filePath)?.getDocText() ?? current.content;
}

/** The open text of the document with this id; null when it is not the open one. */
export function openDocumentText(documentId: string): string | null {
  const target = useChatTarget.getState();
  if (target.documentId !== documentId) return null;
  return openFileText(target.path);
}
