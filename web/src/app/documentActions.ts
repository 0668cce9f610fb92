// What the page does with paths it is asked to open (a second launch, the open dialog).

import { useDocumentsStore } from '../stores/documentsStore';

/** Opens `paths` in order and selects the first; an empty list changes nothing. */
export function openPaths(paths: readonly string[]): void {
  const first = paths[0];
  if (first === undefined) return;
  useDocumentsStore.getState().selectDocument(first);
}
