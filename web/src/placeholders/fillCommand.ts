// "Fill Placeholders" for the document in the editor: the fill dialog opens with its current text
// when that text holds a placeholder; otherwise the command does nothing.

import { placeholders as placeholdersApi } from '../ipc/api';
import { getActiveEditor } from '../stores/activeEditor';
import { usePlaceholdersStore } from './placeholdersStore';

export async function fillActiveDocument(): Promise<void> {
  const editor = getActiveEditor();
  if (editor === null) return;
  const { documentId } = editor.getExportSource();
  if (documentId === null) return;
  const text = editor.getDocText();
  const hasAny = await placeholdersApi.has(text).then(
    (answer) => answer === true,
    (error: unknown) => {
      console.warn('placeholders.has failed', error);
      return false;
    },
  );
  // The user may have moved to another tab while the back end answered.
  if (hasAny && getActiveEditor() === editor) usePlaceholdersStore.getState().openModal(documentId, text);
}
