// What the editor tells the markers store: every edit moves the document's ranges, and content that
// is set or loaded resolves them again, unless it is the very text the ranges were last moved to
// and every marker that belongs in the text still has a range.

import type { ChangeDesc } from '@codemirror/state';
import { markersStore, type MarkersStore } from './markersStore';
import { isDocumentLevel } from './types';

export interface MarkerSync {
  afterEdit(documentId: string | null | undefined, changes: ChangeDesc, newText: string): void;
  contentSet(documentId: string | null | undefined, text: string): void;
}

export function createMarkerSync(store: MarkersStore = markersStore): MarkerSync {
  let resolved: { documentId: string; text: string } | null = null;
  return {
    afterEdit: (documentId, changes, newText) => {
      if (documentId === null || documentId === undefined || documentId === '') return;
      let first = Number.POSITIVE_INFINITY;
      changes.iterChangedRanges((fromA) => {
        if (fromA < first) first = fromA;
      });
      if (first === Number.POSITIVE_INFINITY) return;
      const kept = store.getState().mapThroughChanges(documentId, (pos, assoc) => changes.mapPos(pos, assoc), newText, first);
      resolved = kept ? { documentId, text: newText } : null;
    },
    contentSet: (documentId, text) => {
      if (documentId === null || documentId === undefined || documentId === '') return;
      const state = store.getState();
      const current = resolved !== null && resolved.documentId === documentId && resolved.text === text;
      if (current && state.getMarkersForDocument(documentId).every((marker) => isDocumentLevel(marker) || marker.resolvedRange !== undefined)) return;
      state.refreshResolved(documentId, text);
      resolved = { documentId, text };
    },
  };
}
