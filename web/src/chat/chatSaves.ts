// The chat's write-through to the back end's history. Writes never block the user: the store's
// state changes first, and the saves follow. An updated entry is saved 500 ms after its last
// change. A failed write is told once and written again with the next save of that document.
// Every write of a document is tracked until it settles, so that a flush can wait for them.

import { toast } from 'sonner';
import { saveChatMessage, saveChatMessagesBatch } from '../ipc/chatHistory';
import { commands } from '../ipc/commands';
import { errorText } from '../ipc/answer';
import { toRecord } from './wire';
import type { ChatEntry } from './types';

export const SAVE_DELAY_MS = 500;
export const SAVE_FAILED_TOAST_ID = 'chat-save-failed';

/** The entry of that id as the store holds it now, when it does. */
export type EntryLookup = (documentId: string, id: string) => ChatEntry | undefined;

export function createChatSaves(entryOf: EntryLookup) {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const writes = new Map<string, Set<Promise<void>>>();
  const unsaved = new Map<string, Set<string>>();
  let toldSaveFailed = false;

  const timerKey = (documentId: string, id: string) => `${documentId}\u0000${id}`;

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
    const entries = [...all].map((id) => entryOf(documentId, id)).filter((entry): entry is ChatEntry => entry !== undefined);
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

  return {
    track,
    save,

    /** Saves the entry once it has not changed for the delay. */
    scheduleSave(documentId: string, id: string): void {
      const key = timerKey(documentId, id);
      clearTimeout(timers.get(key));
      timers.set(
        key,
        setTimeout(() => {
          timers.delete(key);
          void save(documentId, [id]);
        }, SAVE_DELAY_MS),
      );
    },

    /** Forgets the waiting and the failed save of an entry that is gone. */
    forgetEntry(documentId: string, id: string): void {
      clearTimeout(timers.get(timerKey(documentId, id)));
      timers.delete(timerKey(documentId, id));
      unsaved.get(documentId)?.delete(id);
    },

    /**
     * Starts the waiting saves (and the failed ones) of a document, or of all documents, and
     * resolves when every save started so far has settled.
     */
    async flush(documentId: string | null, keepalive: boolean): Promise<void> {
      const waiting = new Map<string, string[]>();
      for (const [key, timer] of [...timers]) {
        const [owner, id] = key.split('\u0000') as [string, string];
        if (documentId !== null && owner !== documentId) continue;
        clearTimeout(timer);
        timers.delete(key);
        waiting.set(owner, [...(waiting.get(owner) ?? []), id]);
      }
      for (const owner of documentId === null ? new Set([...waiting.keys(), ...unsaved.keys()]) : [documentId]) void save(owner, waiting.get(owner) ?? [], keepalive);
      const documents = documentId === null ? [...writes.keys()] : [documentId];
      await Promise.all(documents.flatMap((owner) => [...(writes.get(owner) ?? [])]));
    },

    /**
     * Saves the entries of `ids` under the document they moved to, with the failed saves of the
     * one they left; the waiting saves of the one they left are dropped.
     */
    moveDocument(fromId: string, toId: string, ids: readonly string[]): void {
      for (const [key, timer] of [...timers]) {
        if (!key.startsWith(`${fromId}\u0000`)) continue;
        clearTimeout(timer);
        timers.delete(key);
      }
      const failed = unsaved.get(fromId);
      unsaved.delete(fromId);
      if (ids.length === 0) return;
      const all = [...ids, ...(failed ?? [])];
      const write = saveChatMessagesBatch(
        all
          .map((id) => entryOf(toId, id))
          .filter((entry): entry is ChatEntry => entry !== undefined)
          .map(toRecord),
      ).catch((error: unknown) => {
        console.error('[chatStore] Failed to migrate document:', error);
        saveFailed(toId, all, error);
      });
      void track(toId, write);
    },
  };
}
