// Showing a document's chat: its history is read (once), only the newest assessment stays switched
// on, the markers of the switched-on results are placed again, and a chat holding a playbook result
// reads the file's playbook exceptions again (they live in the file and may have changed meanwhile).

import { markersStore, markersFromMessage, type MarkerMessage } from '../markers/api';
import { isVirtualPath } from '../files/fileKinds';
import { readExceptions } from '../playbookCheck/api';
import { chat, MARKER_ENTRY_TYPES, type ChatEntry } from '../chat/api';

/** `path` is the file shown for the document, when it is one. */
export async function showDocumentChat(documentId: string, docText: string | null, path: string | null = null): Promise<void> {
  await chat.loadMessages(documentId);
  const entries = chat.getMessages(documentId);
  if (path !== null && !isVirtualPath(path) && entries.some((entry) => entry.messageType === 'playbook_result')) void readExceptions(documentId, path);
  const assessments = entries.filter((entry) => (entry.messageType === 'traffic_light_result' || entry.messageType === 'playbook_result') && entry.isActive === true);
  for (const older of assessments.slice(0, -1)) {
    chat.setActive(documentId, older.id, false);
    markersStore.getState().clearBySource(documentId, { type: 'agent', messageId: older.id });
  }
  const keptOff = new Set(assessments.slice(0, -1).map((entry) => entry.id));
  let unplaced = 0;
  for (const entry of chat.getMessages(documentId)) {
    if (!MARKER_ENTRY_TYPES.includes(entry.messageType) || entry.isActive !== true || keptOff.has(entry.id)) continue;
    const markers = markersFromMessage(documentId, entry as ChatEntry & MarkerMessage);
    markersStore.getState().reactivateMarkers(markers, docText ?? undefined);
    if (docText === null) unplaced += markers.length;
  }
  if (unplaced > 0) console.info(`[App] reactivated ${unplaced} markers without docText for`, documentId);
}
