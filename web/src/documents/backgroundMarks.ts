// Which documents had a result finish while another document was in the editor; the Explorer shows
// the mark on the document's row and clears it when the user opens the document.

import { create } from 'zustand';
import { immediateSessionId } from './documentIds';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';

export const useBackgroundMarksStore = create<{ completed: Readonly<Record<string, true>> }>()(() => ({ completed: {} }));

/** The file each mark was set for, so that opening the file clears it even before its id is known. */
const markedPaths = new Map<string, string>();

/** Marks `documentId` when `filePath` (or, without a path, the document) is not the one open in the editor. */
export function markCompletedIfBackground(documentId: string, filePath: string | null): void {
  const shown = useCurrentDocumentStore.getState().filePath;
  if (shown !== null && (filePath !== null ? shown === filePath : immediateSessionId(shown) === documentId)) return;
  if (filePath !== null) markedPaths.set(documentId, filePath);
  useBackgroundMarksStore.setState({ completed: { ...useBackgroundMarksStore.getState().completed, [documentId]: true } });
}

export function clearCompleted(documentId: string): void {
  markedPaths.delete(documentId);
  if (useBackgroundMarksStore.getState().completed[documentId] === undefined) return;
  const { [documentId]: _cleared, ...rest } = useBackgroundMarksStore.getState().completed;
  useBackgroundMarksStore.setState({ completed: rest });
}

/** Clears the marks of the document at `path`: it is the one the user now sees. */
export function clearCompletedForPath(path: string): void {
  const id = immediateSessionId(path);
  for (const documentId of Object.keys(useBackgroundMarksStore.getState().completed)) {
    if (documentId === id || markedPaths.get(documentId) === path) clearCompleted(documentId);
  }
}

export function useCompletedInBackground(documentId: string | null): boolean {
  return useBackgroundMarksStore((state) => documentId !== null && state.completed[documentId] === true);
}

/** Opening a document in the editor clears its mark. */
export function installBackgroundMarksClearing(): () => void {
  return useCurrentDocumentStore.subscribe((state, previous) => {
    if (state.filePath !== null && state.filePath !== previous.filePath) clearCompletedForPath(state.filePath);
  });
}
