// What the highlights overview does to a document's markers: removing one (dismissed or deleted in
// its chat result too), hiding every assessment with an Undo, and deleting every annotation.

import { toast } from 'sonner';
import { chat, type ChatEntry } from '../../chat/api';
import { markersStore, type Marker } from '../../markers/api';
import { setHighlightsActive } from '../../ostrels/api';

const findingIdOf = (marker: Marker) => (marker.source.type === 'agent' ? marker.id.slice(marker.source.messageId.length + 1) : null);

export function removeMarker(marker: Marker): void {
  if (marker.source.type === 'agent') {
    const findingId = findingIdOf(marker) as string;
    if (marker.semantics === 'assessment') chat.dismissFinding(marker.documentId, marker.source.messageId, findingId);
    else chat.deleteAnnotationFromMessage(marker.documentId, marker.source.messageId, marker.id);
  }
  markersStore.getState().removeMarkers([marker.id]);
}

const isAssessmentResult = (entry: ChatEntry) => (entry.messageType === 'traffic_light_result' || entry.messageType === 'playbook_result') && entry.isActive !== false;

/** Switches off the document's assessment results and removes all its assessments; Undo brings the last result back. */
export function hideAssessments(documentId: string): void {
  const switched = chat.getMessages(documentId).filter(isAssessmentResult);
  for (const entry of switched) chat.setActive(documentId, entry.id, false);
  markersStore.getState().clearBySemantics(documentId, 'assessment');
  const last = switched.at(-1);
  if (last === undefined) return;
  toast('Highlights hidden', {
    description: 'Show them again from the result in the chat.',
    action: {
      label: 'Undo',
      onClick: () => {
        if (chat.getMessages(documentId).some(isAssessmentResult)) return;
        const entry = chat.getMessage(documentId, last.id);
        if (entry !== undefined) setHighlightsActive(documentId, entry, true);
      },
    },
  });
}

export function deleteAllAnnotations(documentId: string): void {
  const markers = markersStore.getState().getAnnotations(documentId);
  for (const marker of markers) if (marker.source.type === 'agent') chat.deleteAnnotationFromMessage(documentId, marker.source.messageId, marker.id);
  markersStore.getState().clearBySemantics(documentId, 'annotation');
}

/** An annotation's note: the marker's comment, and for a chat result's annotation its edited note. */
export function saveNote(marker: Marker, note: string): void {
  markersStore.getState().updateMarkerComment(marker.id, note);
  if (marker.source.type === 'agent') chat.updateAnnotationNote(marker.documentId, marker.source.messageId, marker.id, note);
}
