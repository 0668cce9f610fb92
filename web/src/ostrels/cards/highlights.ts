// Switching a result's highlights in the document on and off, and counting those that were found.

import { chat, deactivateOtherAssessments, type ChatEntry } from '../../chat/api';
import { markersFromMessage, markersStore, useMarkersStore, type MarkerMessage } from '../../markers/api';
import { editorContentForDocument } from '../../documents/api';

const isAssessment = (entry: ChatEntry) => entry.messageType === 'traffic_light_result' || entry.messageType === 'playbook_result';

export function setHighlightsActive(documentId: string, entry: ChatEntry, active: boolean): void {
  const source = { type: 'agent' as const, messageId: entry.id };
  markersStore.getState().clearBySource(documentId, source);
  chat.setActive(documentId, entry.id, active);
  if (!active) return;
  if (isAssessment(entry)) deactivateOtherAssessments(documentId, entry.id);
  const current = chat.getMessage(documentId, entry.id) ?? entry;
  markersStore.getState().addMarkers(markersFromMessage(documentId, current as ChatEntry & MarkerMessage), editorContentForDocument(documentId));
}

/** How many of the markers with these ids hold a resolved range now. */
export function useResolvedCount(ids: readonly string[]): number {
  return useMarkersStore((state) => ids.filter((id) => state.markers.get(id)?.resolvedRange !== undefined).length);
}

/** The first of these markers that is resolved, in the given order. */
export function firstResolved(ids: readonly string[]): string | null {
  const markers = markersStore.getState().markers;
  return ids.find((id) => markers.get(id)?.resolvedRange !== undefined) ?? null;
}
