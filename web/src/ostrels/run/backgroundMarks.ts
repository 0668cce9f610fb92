// Which documents had a result finish while another document was in the editor; the Explorer shows
// the mark on the document's row and clears it when the user opens the document.

import { create } from 'zustand';
import { useCurrentDocumentStore } from '../../documents/currentDocumentStore';

export const useBackgroundMarksStore = create<{ completed: Readonly<Record<string, true>> }>()(() => ({ completed: {} }));

/** Marks `documentId` when `filePath` is not the file open in the editor. */
export function markCompletedIfBackground(documentId: string, filePath: string | null): void {
  if (filePath !== null && useCurrentDocumentStore.getState().filePath === filePath) return;
  useBackgroundMarksStore.setState({ completed: { ...useBackgroundMarksStore.getState().completed, [documentId]: true } });
}

export function clearCompleted(documentId: string): void {
  const { [documentId]: _cleared, ...rest } = useBackgroundMarksStore.getState().completed;
  useBackgroundMarksStore.setState({ completed: rest });
}
