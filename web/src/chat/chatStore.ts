// Every document's chat while the page runs: the entries (written through to the back end's chat
// history, read back the first time a document's chat is shown), and what belongs to a running turn
// (loading flag, abort handle, message in flight) and to the omnibox (queue, draft, pending images,
// the entry to scroll to). Only the entries are stored; the rest lives as long as the page.
//
// Writes never block the user: the state changes first. An updated entry is saved 500 ms after its
// last change. A failed write is told once and written again with the next save of that document.

import { createStore, useStore } from 'zustand';
import { toast } from 'sonner';
import {
  deleteChatMessage,
  gcChatAttachments,
  getChatMessages,
  readChatAttachment,
  saveChatMessage,
  saveChatMessagesBatch,
} from '../ipc/chatHistory';
import { llm } from '../ipc/api';
import { commands } from '../ipc/commands';
import { errorText } from '../ipc/answer';
import { markersStore } from '../markers/api';
import { newId } from './ids';
import { fromRecord, toRecord } from './wire';
import {
  MARKER_ENTRY_TYPES,
  MAX_PENDING_ATTACHMENTS,
  MAX_QUEUED_MESSAGES,
  type ChatAttachmentMeta,
  type ChatEntry,
  type InflightMessage,
  type NewChatEntry,
  type PendingAttachment,
  type QueuedChatMessage,
} from './types';

export const SAVE_DELAY_MS = 500;
export const SAVE_FAILED_TOAST_ID = 'chat-save-failed';

type ByDocument<T> = Readonly<Record<string, T>>;

export interface ChatState {
  readonly documents: ByDocument<readonly ChatEntry[]>;
  readonly loadingDocuments: ByDocument<boolean>;
  readonly abortControllers: ByDocument<AbortController>;
  readonly queuedMessages: ByDocument<readonly QueuedChatMessage[]>;
  readonly drafts: ByDocument<string>;
  readonly pendingAttachments: ByDocument<readonly PendingAttachment[]>;
  readonly inflight: ByDocument<InflightMessage>;
  readonly anchorMessages: ByDocument<string>;
  readonly loaded: ByDocument<true>;
}

const EMPTY: readonly never[] = Object.freeze([]);

const INITIAL: ChatState = {
  documents: {},
  loadingDocuments: {},
  abortControllers: {},
  queuedMessages: {},
  drafts: {},
  pendingAttachments: {},
  inflight: {},
  anchorMessages: {},
  loaded: {},
};

function without<T>(record: ByDocument<T>, key: string): ByDocument<T> {
  if (!(key in record)) return record;
  const { [key]: _dropped, ...rest } = record;
  return rest;
}

const revokeAll = (attachments: readonly PendingAttachment[] | undefined) => {
  for (const attachment of attachments ?? []) URL.revokeObjectURL(attachment.objectUrl);
};

export interface ChatStoreOptions {
  readonly now?: () => Date;
}

export function createChatStore(options: ChatStoreOptions = {}) {
  const now = options.now ?? (() => new Date());
  const state = createStore<ChatState>()(() => INITIAL);
  const get = state.getState;
  const set = (changes: Partial<ChatState>) => state.setState(changes);

  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const writes = new Map<string, Set<Promise<void>>>();
  const unsaved = new Map<string, Set<string>>();
  let toldSaveFailed = false;

  const entriesOf = (documentId: string) => get().documents[documentId] ?? EMPTY;
  const findEntry = (documentId: string, id: string) => entriesOf(documentId).find((entry) => entry.id === id);

  /** Runs one write and keeps it in the document's pending writes until it settles. */
  const track = (documentId: string, write: Promise<void>) => {
    const pending = writes.get(documentId) ?? new Set<Promise<void>>();
    writes.set(documentId, pending);
    const settled = write.finally(() => pending.delete(settled));
    pending.add(settled);
    return settled;
  };

  const saveFailed = (documentId: string, ids: readonly string[], error: unknown) => {
    console.error('[chatStore] Failed to save message:', error);
    const failed = unsaved.get(documentId) ?? new Set<string>();
    for (const id of ids) failed.add(id);
    unsaved.set(documentId, failed);
    if (toldSaveFailed) return;
    toldSaveFailed = true;
    toast.error('Chat not saved', {
      id: SAVE_FAILED_TOAST_ID,
      description: `${errorText(error)} The messages stay while Ostrel is open, and the next message tries again.`,
    });
  };

  /**
   * Saves the entries with these ids (and any the document failed to save before) as they are now;
   * `keepalive` lets the write outlive a page that is unloading.
   */
  const save = (documentId: string, ids: readonly string[], keepalive = false) => {
    const all = new Set([...(unsaved.get(documentId) ?? []), ...ids]);
    unsaved.delete(documentId);
    const entries = [...all].map((id) => findEntry(documentId, id)).filter((entry): entry is ChatEntry => entry !== undefined);
    if (entries.length === 0) return Promise.resolve();
    const records = entries.map(toRecord);
    const sent = keepalive ? commands.save_chat_messages_batch({ messages: records }, { keepalive: true }) : records.length === 1 ? saveChatMessage(records[0]!) : saveChatMessagesBatch(records);
    const write = sent.then(
      () => {
        toldSaveFailed = false;
      },
      (error: unknown) =>
        saveFailed(
          documentId,
          entries.map((entry) => entry.id),
          error,
        ),
    );
    return track(documentId, write);
  };

  const scheduleSave = (documentId: string, id: string) => {
    const key = `${documentId}\u0000${id}`;
    clearTimeout(timers.get(key));
    timers.set(
      key,
      setTimeout(() => {
        timers.delete(key);
        void save(documentId, [id]);
      }, SAVE_DELAY_MS),
    );
  };

  /** Starts the waiting saves of a document (all documents when none is named) now. */
  const startWaitingSaves = (documentId: string | null, keepalive: boolean) => {
    const waiting = new Map<string, string[]>();
    for (const [key, timer] of [...timers]) {
      const [owner, id] = key.split('\u0000') as [string, string];
      if (documentId !== null && owner !== documentId) continue;
      clearTimeout(timer);
      timers.delete(key);
      waiting.set(owner, [...(waiting.get(owner) ?? []), id]);
    }
    for (const owner of documentId === null ? new Set([...waiting.keys(), ...unsaved.keys()]) : [documentId]) void save(owner, waiting.get(owner) ?? [], keepalive);
  };

  const setEntries = (documentId: string, entries: readonly ChatEntry[]) => set({ documents: { ...get().documents, [documentId]: entries } });

  const removeEntryMarkers = (documentId: string, entry: ChatEntry) => {
    if (MARKER_ENTRY_TYPES.includes(entry.messageType) && entry.isActive !== false) {
      markersStore.getState().clearBySource(documentId, { type: 'agent', messageId: entry.id });
    }
  };

  const actions = {
    addMessage(documentId: string, input: NewChatEntry): string {
      const id = input.id ?? newId('msg', now().getTime());
      const entry = { ...input, id, documentId, createdAt: now().toISOString() } as ChatEntry;
      setEntries(documentId, [...entriesOf(documentId), entry]);
      void save(documentId, [id]);
      return id;
    },

    updateMessage(documentId: string, id: string, changes: Partial<ChatEntry>): void {
      const entries = entriesOf(documentId);
      const index = entries.findIndex((entry) => entry.id === id);
      if (index < 0) return;
      const next = [...entries];
      next[index] = { ...entries[index]!, ...changes, id, documentId } as ChatEntry;
      setEntries(documentId, next);
      scheduleSave(documentId, id);
    },

    setActive(documentId: string, id: string, active: boolean): void {
      actions.updateMessage(documentId, id, { isActive: active });
    },

    getMessages: (documentId: string): readonly ChatEntry[] => entriesOf(documentId),
    getMessage: (documentId: string, id: string): ChatEntry | undefined => findEntry(documentId, id),

    removeMessage(documentId: string, id: string, options: { readonly keepAttachments?: boolean } = {}): void {
      const entry = findEntry(documentId, id);
      if (entry === undefined) return;
      setEntries(
        documentId,
        entriesOf(documentId).filter((candidate) => candidate.id !== id),
      );
      if (get().anchorMessages[documentId] === id) set({ anchorMessages: without(get().anchorMessages, documentId) });
      clearTimeout(timers.get(`${documentId}\u0000${id}`));
      timers.delete(`${documentId}\u0000${id}`);
      unsaved.get(documentId)?.delete(id);
      removeEntryMarkers(documentId, entry);
      const attachmentIds = (entry.attachments ?? []).map((attachment) => attachment.id);
      const removal = (async () => {
        await deleteChatMessage(id);
        if (options.keepAttachments !== true && attachmentIds.length > 0) await gcChatAttachments(attachmentIds);
      })().catch((error: unknown) => console.error('[chatStore] Failed to delete message:', error));
      void track(documentId, removal);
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
      const read = records
        .map(fromRecord)
        .filter((entry): entry is ChatEntry => entry !== null)
        .filter((entry) => !(entry.messageType === 'execution_progress' && entry.status === 'executing'));
      if (entriesOf(documentId).length > 0) return;
      setEntries(documentId, read);
    },

    isLoaded: (documentId: string): boolean => get().loaded[documentId] === true,

    /**
     * Starts the waiting saves (and the failed ones) of a document, or of all documents, and
     * resolves when every save started so far has settled.
     */
    async flushSaves(documentId: string | null = null, options: { readonly keepalive?: boolean } = {}): Promise<void> {
      startWaitingSaves(documentId, options.keepalive === true);
      const documents = documentId === null ? [...writes.keys()] : [documentId];
      await Promise.all(documents.flatMap((owner) => [...(writes.get(owner) ?? [])]));
    },

    // Findings and annotations inside result entries.

    dismissFinding(documentId: string, messageId: string, findingId: string): void {
      const entry = findEntry(documentId, messageId);
      const playbook = entry?.playbookResult;
      if (playbook !== undefined && playbook.positions.some((position) => position.findingId === findingId || position.evidence.some((evidence) => evidence.id === findingId))) {
        const dismissed = playbook.dismissedFindingIds ?? [];
        if (!dismissed.includes(findingId)) actions.updateMessage(documentId, messageId, { playbookResult: { ...playbook, dismissedFindingIds: [...dismissed, findingId] } });
        return;
      }
      const traffic = entry?.trafficLightResult;
      if (traffic !== undefined && (traffic.issues.some((issue) => issue.id === findingId) || (traffic.missingClauses ?? []).some((clause) => clause.id === findingId))) {
        const dismissed = traffic.dismissedFindingIds ?? [];
        if (!dismissed.includes(findingId)) actions.updateMessage(documentId, messageId, { trafficLightResult: { ...traffic, dismissedFindingIds: [...dismissed, findingId] } });
      }
    },

    restoreFinding(documentId: string, messageId: string, findingId: string): void {
      const entry = findEntry(documentId, messageId);
      const playbook = entry?.playbookResult;
      if (playbook?.dismissedFindingIds?.includes(findingId) === true) {
        actions.updateMessage(documentId, messageId, { playbookResult: { ...playbook, dismissedFindingIds: playbook.dismissedFindingIds.filter((id) => id !== findingId) } });
        return;
      }
      const traffic = entry?.trafficLightResult;
      if (traffic?.dismissedFindingIds?.includes(findingId) === true) {
        actions.updateMessage(documentId, messageId, { trafficLightResult: { ...traffic, dismissedFindingIds: traffic.dismissedFindingIds.filter((id) => id !== findingId) } });
      }
    },

    deleteAnnotationFromMessage(documentId: string, messageId: string, annotationId: string): void {
      const result = findEntry(documentId, messageId)?.annotationsResult;
      if (result === undefined) return;
      const deleted = result.deletedAnnotationIds ?? [];
      if (deleted.includes(annotationId)) return;
      actions.updateMessage(documentId, messageId, { annotationsResult: { ...result, deletedAnnotationIds: [...deleted, annotationId] } });
    },

    updateAnnotationNote(documentId: string, messageId: string, annotationId: string, note: string): void {
      const result = findEntry(documentId, messageId)?.annotationsResult;
      if (result === undefined) return;
      const own = result.annotations.find((annotation) => annotation.id === annotationId)?.note ?? '';
      const current = result.editedNotes?.[annotationId] ?? own;
      if (note === current) return;
      const edited = { ...(result.editedNotes ?? {}) };
      if (note === own) delete edited[annotationId];
      else edited[annotationId] = note;
      const { editedNotes: _old, ...rest } = result;
      actions.updateMessage(documentId, messageId, { annotationsResult: Object.keys(edited).length === 0 ? rest : { ...rest, editedNotes: edited } });
    },

    // Turn bookkeeping.

    setLoading(documentId: string, flag: boolean): void {
      set({ loadingDocuments: flag ? { ...get().loadingDocuments, [documentId]: true } : without(get().loadingDocuments, documentId) });
    },
    isDocumentLoading: (documentId: string): boolean => get().loadingDocuments[documentId] === true,
    setAbortController(documentId: string, controller: AbortController): void {
      set({ abortControllers: { ...get().abortControllers, [documentId]: controller } });
    },
    clearAbortController(documentId: string): void {
      set({ abortControllers: without(get().abortControllers, documentId) });
    },
    setInflightUserMessage(documentId: string, id: string, content: string, attachments?: readonly ChatAttachmentMeta[]): void {
      set({ inflight: { ...get().inflight, [documentId]: { id, content, ...(attachments !== undefined ? { attachments } : {}) } } });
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
        for (const meta of inflight.attachments ?? []) {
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
      }
      actions.setLoading(documentId, false);
      actions.clearAbortController(documentId);
      actions.clearInflightUserMessage(documentId);
      return inflight?.content ?? null;
    },

    setAnchor(documentId: string, messageId: string): void {
      set({ anchorMessages: { ...get().anchorMessages, [documentId]: messageId } });
    },
    clearAnchor(documentId: string): void {
      set({ anchorMessages: without(get().anchorMessages, documentId) });
    },

    // Queue, drafts and pending images.

    enqueueMessage(documentId: string, content: string, attachments?: readonly PendingAttachment[], reply = false): boolean {
      const queue = get().queuedMessages[documentId] ?? EMPTY;
      if (queue.length >= MAX_QUEUED_MESSAGES) return false;
      const message: QueuedChatMessage = {
        id: newId('q', now().getTime()),
        content,
        timestamp: now().getTime(),
        ...(attachments !== undefined && attachments.length > 0 ? { attachments } : {}),
        ...(reply ? { reply: true as const } : {}),
      };
      set({ queuedMessages: { ...get().queuedMessages, [documentId]: [...queue, message] } });
      return true;
    },
    dequeueMessage(documentId: string): QueuedChatMessage | null {
      const [first, ...rest] = get().queuedMessages[documentId] ?? EMPTY;
      if (first === undefined) return null;
      set({ queuedMessages: rest.length === 0 ? without(get().queuedMessages, documentId) : { ...get().queuedMessages, [documentId]: rest } });
      return first;
    },
    removeFromQueue(documentId: string, id: string): void {
      const queue = get().queuedMessages[documentId] ?? EMPTY;
      revokeAll(queue.find((message) => message.id === id)?.attachments);
      const rest = queue.filter((message) => message.id !== id);
      set({ queuedMessages: rest.length === 0 ? without(get().queuedMessages, documentId) : { ...get().queuedMessages, [documentId]: rest } });
    },
    clearQueue(documentId: string): void {
      for (const message of get().queuedMessages[documentId] ?? EMPTY) revokeAll(message.attachments);
      set({ queuedMessages: without(get().queuedMessages, documentId) });
    },
    getQueue: (documentId: string): readonly QueuedChatMessage[] => get().queuedMessages[documentId] ?? EMPTY,

    setDraft(documentId: string, text: string): void {
      set({ drafts: text === '' ? without(get().drafts, documentId) : { ...get().drafts, [documentId]: text } });
    },
    getDraft: (documentId: string): string => get().drafts[documentId] ?? '',

    addPendingAttachment(documentId: string, attachment: PendingAttachment): boolean {
      const pending = get().pendingAttachments[documentId] ?? EMPTY;
      if (pending.length >= MAX_PENDING_ATTACHMENTS) return false;
      set({ pendingAttachments: { ...get().pendingAttachments, [documentId]: [...pending, attachment] } });
      return true;
    },
    removePendingAttachment(documentId: string, id: string): void {
      const pending = get().pendingAttachments[documentId] ?? EMPTY;
      revokeAll(pending.filter((attachment) => attachment.id === id));
      const rest = pending.filter((attachment) => attachment.id !== id);
      set({ pendingAttachments: rest.length === 0 ? without(get().pendingAttachments, documentId) : { ...get().pendingAttachments, [documentId]: rest } });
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
      const moved = (current.documents[fromId] ?? EMPTY).map((entry) => ({ ...entry, documentId: toId }));
      const hasAnything =
        moved.length > 0 ||
        fromId in current.queuedMessages ||
        fromId in current.loadingDocuments ||
        fromId in current.abortControllers ||
        fromId in current.inflight ||
        fromId in current.drafts ||
        fromId in current.pendingAttachments;
      if (!hasAnything) return;
      const target = current.documents[toId] ?? EMPTY;
      const takeIfFree = <T>(record: ByDocument<T>): ByDocument<T> => {
        if (!(fromId in record)) return record;
        const rest = without(record, fromId);
        return toId in record ? rest : { ...rest, [toId]: record[fromId]! };
      };
      const move = <T>(record: ByDocument<T>): ByDocument<T> => (fromId in record ? { ...without(record, fromId), [toId]: record[fromId]! } : record);
      const queue = [...(current.queuedMessages[toId] ?? EMPTY), ...(current.queuedMessages[fromId] ?? EMPTY)];
      if (current.pendingAttachments[toId] !== undefined) revokeAll(current.pendingAttachments[fromId]);
      set({
        documents: moved.length > 0 ? { ...without(current.documents, fromId), [toId]: [...target, ...moved] } : without(current.documents, fromId),
        loaded: moved.length > 0 || current.loaded[fromId] === true ? { ...without(current.loaded, fromId), ...(current.loaded[fromId] === true ? { [toId]: true as const } : {}) } : current.loaded,
        anchorMessages: takeIfFree(current.anchorMessages),
        drafts: takeIfFree(current.drafts),
        pendingAttachments: takeIfFree(current.pendingAttachments),
        loadingDocuments: move(current.loadingDocuments),
        abortControllers: move(current.abortControllers),
        inflight: move(current.inflight),
        queuedMessages: queue.length === 0 ? without(current.queuedMessages, fromId) : { ...without(current.queuedMessages, fromId), [toId]: queue },
      });
      for (const [key, timer] of [...timers]) {
        if (!key.startsWith(`${fromId}\u0000`)) continue;
        clearTimeout(timer);
        timers.delete(key);
      }
      const failed = unsaved.get(fromId);
      unsaved.delete(fromId);
      if (moved.length === 0) return;
      const ids = [...moved.map((entry) => entry.id), ...(failed ?? [])];
      const write = saveChatMessagesBatch(
        ids
          .map((id) => findEntry(toId, id))
          .filter((entry): entry is ChatEntry => entry !== undefined)
          .map(toRecord),
      ).catch((error: unknown) => {
        console.error('[chatStore] Failed to migrate document:', error);
        saveFailed(toId, ids, error);
      });
      void track(toId, write);
    },
  };

  return Object.assign(state, { actions });
}

export type ChatStore = ReturnType<typeof createChatStore>;

export const chatStore = createChatStore();
export const chat = chatStore.actions;

export function useChatStore<T>(selector: (state: ChatState) => T): T {
  return useStore(chatStore, selector);
}
