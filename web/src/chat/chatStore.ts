// Every document's chat while the page runs: the entries (written through to the back end's chat
// history by chatSaves.ts, read back the first time a document's chat is shown), and what belongs
// to a running turn (loading flag, abort handle, message in flight) and to the omnibox (queue,
// draft, pending images, the entry to scroll to). Only the entries are stored; the rest lives as
// long as the page. The state changes are the pure functions of chatState.ts; the store applies
// them and does what goes with them.

import { createStore, useStore } from 'zustand';
import { deleteChatMessage, gcChatAttachments, getChatMessages, readChatAttachment } from '../ipc/chatHistory';
import { llm } from '../ipc/api';
import { markersStore } from '../markers/api';
import { newId } from './ids';
import { createChatSaves } from './chatSaves';
import {
  annotationDeleted,
  annotationNoteEdited,
  attachmentAdded,
  attachmentRemoved,
  documentMigrated,
  EMPTY,
  entriesOf,
  entryRemoved,
  entryUpdated,
  findingDismissed,
  findingRestored,
  INITIAL_CHAT_STATE,
  keyed,
  messageDequeued,
  messageQueued,
  messageUnqueued,
  readHistory,
  without,
  withEntries,
  type ChatState,
} from './chatState';
import { MARKER_ENTRY_TYPES, MAX_PENDING_ATTACHMENTS, MAX_QUEUED_MESSAGES, type ChatAttachmentMeta, type ChatEntry, type NewChatEntry, type PendingAttachment, type QueuedChatMessage } from './types';

const revokeAll = (attachments: readonly PendingAttachment[] | undefined) => {
  for (const attachment of attachments ?? []) URL.revokeObjectURL(attachment.objectUrl);
};

export interface ChatStoreOptions {
  readonly now?: () => Date;
}

export function createChatStore(options: ChatStoreOptions = {}) {
  const now = options.now ?? (() => new Date());
  const state = createStore<ChatState>()(() => INITIAL_CHAT_STATE);
  const get = state.getState;
  const set = (changes: Partial<ChatState> | null) => {
    if (changes !== null) state.setState(changes);
  };
  const findEntry = (documentId: string, id: string) => entriesOf(get(), documentId).find((entry) => entry.id === id);
  const saves = createChatSaves(findEntry);

  const removeEntryMarkers = (documentId: string, entry: ChatEntry) => {
    if (MARKER_ENTRY_TYPES.includes(entry.messageType) && entry.isActive !== false) {
      markersStore.getState().clearBySource(documentId, { type: 'agent', messageId: entry.id });
    }
  };

  /** Changes an entry as `change` answers from it, when it answers a change. */
  const changeEntry = (documentId: string, messageId: string, change: (entry: ChatEntry | undefined) => Partial<ChatEntry> | null) => {
    const changes = change(findEntry(documentId, messageId));
    if (changes !== null) actions.updateMessage(documentId, messageId, changes);
  };

  const actions = {
    addMessage(documentId: string, input: NewChatEntry): string {
      const id = input.id ?? newId('msg', now().getTime());
      const entry = { ...input, id, documentId, createdAt: now().toISOString() } as ChatEntry;
      set(withEntries(get(), documentId, [...entriesOf(get(), documentId), entry]));
      void saves.save(documentId, [id]);
      return id;
    },

    updateMessage(documentId: string, id: string, changes: Partial<ChatEntry>): void {
      const next = entryUpdated(get(), documentId, id, changes);
      if (next === null) return;
      set(next);
      saves.scheduleSave(documentId, id);
    },

    setActive(documentId: string, id: string, active: boolean): void {
      actions.updateMessage(documentId, id, { isActive: active });
    },

    getMessages: (documentId: string): readonly ChatEntry[] => entriesOf(get(), documentId),
    getMessage: (documentId: string, id: string): ChatEntry | undefined => findEntry(documentId, id),

    removeMessage(documentId: string, id: string, options: { readonly keepAttachments?: boolean } = {}): void {
      const entry = findEntry(documentId, id);
      if (entry === undefined) return;
      set(entryRemoved(get(), documentId, id));
      saves.forgetEntry(documentId, id);
      removeEntryMarkers(documentId, entry);
      const attachmentIds = (entry.attachments ?? []).map((attachment) => attachment.id);
      const removal = (async () => {
        await deleteChatMessage(id);
        if (options.keepAttachments !== true && attachmentIds.length > 0) await gcChatAttachments(attachmentIds);
      })().catch((error: unknown) => console.error('[chatStore] Failed to delete message:', error));
      void saves.track(documentId, removal);
    },

    async loadMessages(documentId: string): Promise<void> {
      if (get().loaded[documentId] === true) return;
      set({ loaded: { ...get().loaded, [documentId]: true } });
      let records: unknown[];
      try {
        const answer = await getChatMessages(documentId);
        records = Array.isArray(answer) ? answer : [];
      } catch (error) {
        console.error('[chatStore] Failed to load messages for', documentId, error);
        return;
      }
      const read = readHistory(records);
      if (entriesOf(get(), documentId).length > 0) return;
      set(withEntries(get(), documentId, read));
    },

    isLoaded: (documentId: string): boolean => get().loaded[documentId] === true,

    /**
     * Starts the waiting saves (and the failed ones) of a document, or of all documents, and
     * resolves when every save started so far has settled.
     */
    flushSaves(documentId: string | null = null, options: { readonly keepalive?: boolean } = {}): Promise<void> {
      return saves.flush(documentId, options.keepalive === true);
    },

    // Findings and annotations inside result entries.

    dismissFinding(documentId: string, messageId: string, findingId: string): void {
      changeEntry(documentId, messageId, (entry) => findingDismissed(entry, findingId));
    },
    restoreFinding(documentId: string, messageId: string, findingId: string): void {
      changeEntry(documentId, messageId, (entry) => findingRestored(entry, findingId));
    },
    deleteAnnotationFromMessage(documentId: string, messageId: string, annotationId: string): void {
      changeEntry(documentId, messageId, (entry) => annotationDeleted(entry, annotationId));
    },
    updateAnnotationNote(documentId: string, messageId: string, annotationId: string, note: string): void {
      changeEntry(documentId, messageId, (entry) => annotationNoteEdited(entry, annotationId, note));
    },

    // Turn bookkeeping.

    setLoading(documentId: string, flag: boolean): void {
      set({ loadingDocuments: keyed(get().loadingDocuments, documentId, flag ? true : undefined) });
    },
    isDocumentLoading: (documentId: string): boolean => get().loadingDocuments[documentId] === true,
    setAbortController(documentId: string, controller: AbortController): void {
      set({ abortControllers: keyed(get().abortControllers, documentId, controller) });
    },
    clearAbortController(documentId: string): void {
      set({ abortControllers: without(get().abortControllers, documentId) });
    },
    setInflightUserMessage(documentId: string, id: string, content: string, attachments?: readonly ChatAttachmentMeta[]): void {
      set({ inflight: keyed(get().inflight, documentId, { id, content, ...(attachments !== undefined ? { attachments } : {}) }) });
    },
    clearInflightUserMessage(documentId: string): void {
      set({ inflight: without(get().inflight, documentId) });
    },

    async cancelChat(documentId: string): Promise<string | null> {
      // The question in flight is taken before the back end is asked: the stopped turn may end, and
      // clear its bookkeeping, before the cancel's own answer comes back.
      const inflight = get().inflight[documentId];
      get().abortControllers[documentId]?.abort();
      try {
        await llm.cancelChat(documentId);
      } catch (error) {
        console.warn('[chatStore] cancel_chat IPC failed:', error);
      }
      if (inflight !== undefined) {
        actions.removeMessage(documentId, inflight.id, { keepAttachments: true });
        await restoreAttachments(documentId, inflight.attachments ?? []);
      }
      actions.setLoading(documentId, false);
      actions.clearAbortController(documentId);
      actions.clearInflightUserMessage(documentId);
      return inflight?.content ?? null;
    },

    setAnchor(documentId: string, messageId: string): void {
      set({ anchorMessages: keyed(get().anchorMessages, documentId, messageId) });
    },
    clearAnchor(documentId: string): void {
      set({ anchorMessages: without(get().anchorMessages, documentId) });
    },

    // Queue, drafts and pending images.

    enqueueMessage(documentId: string, content: string, attachments?: readonly PendingAttachment[], reply = false): boolean {
      if (actions.getQueue(documentId).length >= MAX_QUEUED_MESSAGES) return false;
      const message: QueuedChatMessage = {
        id: newId('q', now().getTime()),
        content,
        timestamp: now().getTime(),
        ...(attachments !== undefined && attachments.length > 0 ? { attachments } : {}),
        ...(reply ? { reply: true as const } : {}),
      };
      set(messageQueued(get(), documentId, message));
      return true;
    },
    dequeueMessage(documentId: string): QueuedChatMessage | null {
      const dequeued = messageDequeued(get(), documentId);
      if (dequeued === null) return null;
      set(dequeued.changes);
      return dequeued.first;
    },
    removeFromQueue(documentId: string, id: string): void {
      revokeAll(actions.getQueue(documentId).find((message) => message.id === id)?.attachments);
      set(messageUnqueued(get(), documentId, id));
    },
    clearQueue(documentId: string): void {
      for (const message of actions.getQueue(documentId)) revokeAll(message.attachments);
      set({ queuedMessages: without(get().queuedMessages, documentId) });
    },
    getQueue: (documentId: string): readonly QueuedChatMessage[] => get().queuedMessages[documentId] ?? EMPTY,

    setDraft(documentId: string, text: string): void {
      set({ drafts: keyed(get().drafts, documentId, text === '' ? undefined : text) });
    },
    getDraft: (documentId: string): string => get().drafts[documentId] ?? '',

    addPendingAttachment(documentId: string, attachment: PendingAttachment): boolean {
      const changes = attachmentAdded(get(), documentId, attachment);
      set(changes);
      return changes !== null;
    },
    removePendingAttachment(documentId: string, id: string): void {
      revokeAll(actions.getPendingAttachments(documentId).filter((attachment) => attachment.id === id));
      set(attachmentRemoved(get(), documentId, id));
    },
    clearPendingAttachments(documentId: string, revoke = true): void {
      if (revoke) revokeAll(get().pendingAttachments[documentId]);
      set({ pendingAttachments: without(get().pendingAttachments, documentId) });
    },
    getPendingAttachments: (documentId: string): readonly PendingAttachment[] => get().pendingAttachments[documentId] ?? EMPTY,

    /**
     * Moves a chat to a new document id. The back end moves the stored rows itself (the session
     * re-key); here the moved entries are saved under the new id, and nothing stored is deleted.
     */
    migrateDocument(fromId: string, toId: string): void {
      if (fromId === toId) return;
      const current = get();
      const migrated = documentMigrated(current, fromId, toId);
      if (migrated === null) return;
      if (current.pendingAttachments[toId] !== undefined) revokeAll(current.pendingAttachments[fromId]);
      set(migrated.changes);
      saves.moveDocument(fromId, toId, migrated.moved);
    },
  };

  /** Puts the pictures of an un-sent message back among the pending ones, as many as fit. */
  const restoreAttachments = async (documentId: string, attachments: readonly ChatAttachmentMeta[]) => {
    for (const meta of attachments) {
      if (actions.getPendingAttachments(documentId).length >= MAX_PENDING_ATTACHMENTS) break;
      try {
        const bytes = await readChatAttachment(meta.id, meta.mime);
        const data = new Blob([bytes as BlobPart], { type: meta.mime });
        actions.addPendingAttachment(documentId, {
          id: newId('att', now().getTime()),
          data,
          objectUrl: URL.createObjectURL(data),
          mime: meta.mime,
          width: meta.width,
          height: meta.height,
          byteSize: data.size,
          ...(meta.name !== undefined ? { name: meta.name } : {}),
        });
      } catch (error) {
        console.warn('[chatStore] Could not restore attachment after un-send:', error);
      }
    }
  };

  return Object.assign(state, { actions });
}

export type ChatStore = ReturnType<typeof createChatStore>;

export const chatStore = createChatStore();
export const chat = chatStore.actions;

export function useChatStore<T>(selector: (state: ChatState) => T): T {
  return useStore(chatStore, selector);
}
