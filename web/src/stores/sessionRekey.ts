// Moving what the page keeps under one session document id to another (after a draft is saved as a
// file, whose id then becomes the file's). Each store that keys state by document id registers its
// own re-keying here; the back end's chat history follows last.

import { rekeyChatMessages } from '../ipc/files';

export type SessionRekeyHandler = (fromId: string, toId: string, newPath: string | null) => void;

const handlers = new Set<SessionRekeyHandler>();

/** Registers a store's re-keying; the answer removes it. */
export function registerSessionRekey(handler: SessionRekeyHandler): () => void {
  handlers.add(handler);
  return () => handlers.delete(handler);
}

/** Moves the session data from `fromId` to `toId`; nothing happens when either is missing or both are equal. */
export async function rekeySessionData(fromId: string | null | undefined, toId: string | null | undefined, newPath: string | null = null): Promise<void> {
  if (fromId === null || fromId === undefined || fromId === '' || toId === null || toId === undefined || toId === '' || fromId === toId) return;
  for (const handler of [...handlers]) {
    try {
      handler(fromId, toId, newPath);
    } catch (error) {
      console.warn('[documentMigration] re-key handler failed:', error);
    }
  }
  try {
    await rekeyChatMessages(fromId, toId);
  } catch (error) {
    console.warn(`[documentMigration] backend chat rekey failed (${fromId} → ${toId}):`, error);
  }
}
