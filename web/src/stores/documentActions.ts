// What the page does with paths it is asked to open (a second launch, the open dialog).

import { useDocumentsStore } from './documentsStore';
import { useOpenFilesStore } from './openFilesStore';

/** Opens every path as a tab in order and selects the first; an empty list changes nothing. */
export function openPaths(paths: readonly string[]): void {
  const first = paths[0];
  if (first === undefined) return;
  for (const path of paths) useOpenFilesStore.getState().openFile(path);
  useDocumentsStore.getState().selectDocument(first);
}
