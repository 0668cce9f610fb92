// The chat-history wrappers and the two single calls outside any namespace. Converting between stored
// records and page messages belongs to the chat store, which passes plain records here.

import { commands } from './commands';
import { bytesFromJson } from './bytes';

export const getChatMessages = (documentId: string) => commands.get_chat_messages<unknown[]>({ documentId });
export const saveChatMessage = (message: object) => commands.save_chat_message({ message });

/** Saves several messages at once; an empty list sends nothing. */
export async function saveChatMessagesBatch(messages: readonly object[]): Promise<void> {
  if (messages.length === 0) return;
  await commands.save_chat_messages_batch({ messages });
}

export const clearChatMessages = (documentId: string) => commands.clear_chat_messages({ documentId });
export const deleteChatMessage = (messageId: string) => commands.delete_chat_message({ messageId });
export const clearAllChatMessages = () => commands.clear_all_chat_messages();

/** Stores attachment bytes as the raw request body, their type in "x-attachment-mime". */
export const saveChatAttachment = (bytes: Uint8Array | Blob, mime: string) =>
  commands.save_chat_attachment(bytes, { headers: { 'x-attachment-mime': mime } });

export const readChatAttachment = async (id: string, mime: string): Promise<Uint8Array> =>
  bytesFromJson(await commands.read_chat_attachment({ id, mime }));

/** Collects unreferenced attachments; `ids` are the ones still referenced (none by default). */
export const gcChatAttachments = (ids: string[] = []) => commands.gc_chat_attachments({ ids });

export const notifyDocumentSaved = (filePath: string) => commands.notify_document_saved({ filePath });
export const clipboardHasText = () => commands.clipboard_has_text<boolean>();
