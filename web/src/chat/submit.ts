// Submitting a message from the omnibox: it waits while the document's id is found and written into
// the file, waits in the queue while a turn runs, stores its images first, then starts the turn.

import { toast } from 'sonner';
import { saveChatAttachment } from '../ipc/chatHistory';
import { errorText } from '../ipc/answer';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { canHaveFrontmatterId, commitSessionDocumentId, ensureSessionDocumentId } from '../documents/api';
import { isDocumentPath, isVirtualPath } from '../files/fileKinds';
import { chat } from './chatStore';
import { chatTarget, useChatTarget } from './chatTarget';
import { insertIntoOmnibox } from './omniboxInsert';
import { sendUserMessage, setSendWithImages, snapshotUserContext, startNextQueued } from './turn';
import type { UserContextSnapshot } from '../stores/userContextStore';
import type { ChatAttachmentMeta, PendingAttachment } from './types';
import { aNumber, aString, readAnswer, shaped } from '../ipc/answerReader';

/** The text submitted before the selected tab's document id was at hand. */
let waiting: { readonly path: string; readonly text: string } | null = null;
/** The files whose id was written into them since the page started. */
const committedPaths = new Set<string>();

const isFileBacked = (path: string) => !isVirtualPath(path) && canHaveFrontmatterId(path);

/** Follows the chat target: a waiting text goes out once its document's id is known; another tab drops it. */
export function installSubmitWatcher(): () => void {
  return useChatTarget.subscribe((target) => {
    if (waiting === null) return;
    if (target.path !== waiting.path) {
      waiting = null;
      return;
    }
    if (target.documentId !== null && target.title !== null) {
      const { text } = waiting;
      waiting = null;
      void submitChat(text);
    }
  });
}

/** Answers whether the text was taken (the omnibox then clears itself). */
export async function submitChat(text: string): Promise<boolean> {
  const target = chatTarget();
  const content = text.trim();
  const images = target.documentId === null ? [] : chat.getPendingAttachments(target.documentId);
  if (content === '' && images.length === 0) return false;

  if (target.path !== null && target.documentId === null) {
    if (!isVirtualPath(target.path) && !isDocumentPath(target.path)) return false;
    waiting = { path: target.path, text };
    if (isFileBacked(target.path)) {
      const path = target.path;
      ensureSessionDocumentId(path).catch((error: unknown) => {
        if (waiting?.path === path) waiting = null;
        console.warn('[App] ensureSessionDocumentId failed during chat submit for', path, error);
      });
    }
    return true;
  }
  const { documentId, path, title } = target;
  if (documentId === null || title === null) return false;

  if (path !== null && isFileBacked(path) && !committedPaths.has(path)) {
    waiting = { path, text };
    try {
      const committedId = await commitSessionDocumentId(path, documentId, (fromId, toId) => chat.migrateDocument(fromId, toId));
      committedPaths.add(path);
      if (waiting?.path !== path) return true;
      waiting = null;
      if (committedId !== documentId) useChatTarget.getState().set({ path, documentId: committedId, title });
      void submitChat(text);
    } catch (error) {
      if (waiting?.path === path) waiting = null;
      toast.error('Message not sent', { description: errorText(error) });
    }
    return true;
  }

  if (chat.isDocumentLoading(documentId)) {
    const queued = chat.enqueueMessage(documentId, content, images);
    if (queued && images.length > 0) chat.clearPendingAttachments(documentId, false);
    return queued;
  }

  const snapshot = snapshotUserContext();
  if (images.length > 0) {
    chat.clearPendingAttachments(documentId, false);
    chat.setLoading(documentId, true);
    void sendWithImages(documentId, content, images, snapshot);
    return true;
  }
  void sendUserMessage(documentId, content, snapshot);
  return true;
}

/** Puts images and text back into the omnibox after a send that did not happen. */
function giveBack(documentId: string, content: string, images: readonly PendingAttachment[]): void {
  for (const image of images) {
    if (!chat.addPendingAttachment(documentId, image)) URL.revokeObjectURL(image.objectUrl);
  }
  if (content.trim() !== '') insertIntoOmnibox(content);
}

/** Stores the images, then sends the message with them. */
export async function sendWithImages(documentId: string, content: string, images: readonly PendingAttachment[], snapshot: UserContextSnapshot): Promise<void> {
  let stored: ChatAttachmentMeta[];
  try {
    stored = await Promise.all(
      images.map(async (image) => {
        const answer = readAnswer('save_chat_attachment', await saveChatAttachment(image.data, image.mime), shaped<{ id: string; byteSize: number }>({ id: aString, byteSize: aNumber }));
        return { id: answer.id, mime: image.mime, width: image.width, height: image.height, byteSize: answer.byteSize, ...(image.name !== undefined ? { name: image.name } : {}) };
      }),
    );
  } catch (error) {
    giveBack(documentId, content, images);
    toast.error(`Could not save attachments: ${errorText(error)}`);
    if (chat.getQueue(documentId).length > 0) void startNextQueued(documentId);
    else chat.setLoading(documentId, false);
    return;
  }
  if (!chat.isDocumentLoading(documentId)) {
    giveBack(documentId, content, images);
    return;
  }
  for (const image of images) URL.revokeObjectURL(image.objectUrl);
  const unique = stored.filter((meta, index) => stored.findIndex((other) => other.id === meta.id) === index);
  await sendUserMessage(documentId, content, snapshot, unique, useAiSettingsStore.getState().llmMode !== 'cloud');
}

setSendWithImages(sendWithImages);
