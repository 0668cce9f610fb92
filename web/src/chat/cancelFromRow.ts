// Stopping a document's chat from outside its chat panel (the Open Files row). The message the turn
// was answering goes back to where the user would type it again: the omnibox when that document is
// the one shown (the omnibox holds its text itself), else the document's draft, which the omnibox
// reads when the document is shown next. Nothing typed is lost.

import { immediateSessionId } from '../documents/api';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { chat } from './chatStore';
import { insertIntoOmnibox, withInsertedText } from './omniboxInsert';

export async function cancelChatFromRow(documentId: string): Promise<void> {
  const inflight = await chat.cancelChat(documentId);
  if (inflight === null) return;
  const shown = useCurrentDocumentStore.getState().filePath;
  if (shown !== null && immediateSessionId(shown) === documentId) insertIntoOmnibox(inflight);
  else chat.setDraft(documentId, withInsertedText(chat.getDraft(documentId), inflight));
}
