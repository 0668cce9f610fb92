// Jumping from a card to its marker in the editor: the editor moves the caret to the marker's start
// and scrolls it near the top.

import { useCallback } from 'react';
import { toast } from 'sonner';
import { scrollTarget } from '../stores/scrollTargets';
import { useDocumentsStore } from '../stores/documentsStore';
import { markersStore, type MarkersStore } from './markersStore';

export const MARKER_GONE_TEXT = 'Cannot locate this highlight anymore.';
export const MARKER_UNRESOLVED_TEXT = "Fragment not found in document — the AI-generated quote doesn't match the source text.";

/** Asks the editor to show the marker's range; answers whether it could. */
export function jumpToMarker(markerId: string, store: MarkersStore = markersStore): boolean {
  const marker = store.getState().markers.get(markerId);
  if (marker === undefined) {
    toast.error(MARKER_GONE_TEXT);
    return false;
  }
  const range = marker.resolvedRange;
  if (range === undefined) {
    toast.error(MARKER_UNRESOLVED_TEXT);
    return false;
  }
  const documents = useDocumentsStore.getState();
  if (documents.selectedPath === null) return false;
  documents.selectDocumentAt(documents.selectedPath, scrollTarget({ kind: 'pos', pos: range.from, to: range.to }));
  return true;
}

export function useJumpToMarker(): (markerId: string) => boolean {
  return useCallback((markerId: string) => jumpToMarker(markerId), []);
}
