// The inline insert ("Ask AI" at the caret) of each document: at most one, from its start until its
// answer is staged, it fails and is cancelled, or it is started again. An answer is matched to its
// entry by id, so that one arriving after a cancel or a restart is dropped.

import { create } from 'zustand';

export interface InlineInsertRequest {
  readonly pos: number;
  readonly instruction: string;
  readonly contextBefore: string;
  readonly contextAfter: string;
}

export interface InlineInsert extends InlineInsertRequest {
  readonly id: string;
  readonly documentId: string;
  readonly status: 'loading' | 'error';
  readonly errorMessage?: string;
}

export interface InlineInsertState {
  readonly inserts: Readonly<Record<string, InlineInsert>>;
  start(documentId: string, request: InlineInsertRequest): string;
  setError(id: string, message: string): void;
  restart(id: string): InlineInsert | undefined;
  clear(documentId: string): void;
  get(documentId: string): InlineInsert | undefined;
}

let counter = 0;

export function createInlineInsertStore(now: () => number = Date.now) {
  return create<InlineInsertState>()((set, get) => {
    const byId = (id: string) => Object.values(get().inserts).find((entry) => entry.id === id);
    const put = (entry: InlineInsert) => set({ inserts: { ...get().inserts, [entry.documentId]: entry } });
    return {
      inserts: {},
      start: (documentId, request) => {
        counter += 1;
        const id = `inline_${now()}_${counter}`;
        put({ id, documentId, ...request, status: 'loading' });
        return id;
      },
      setError: (id, message) => {
        const entry = byId(id);
        if (entry !== undefined) put({ ...entry, status: 'error', errorMessage: message });
      },
      restart: (id) => {
        const entry = byId(id);
        if (entry === undefined) return undefined;
        const { errorMessage: _message, ...rest } = entry;
        const next: InlineInsert = { ...rest, status: 'loading' };
        put(next);
        return next;
      },
      clear: (documentId) => {
        if (get().inserts[documentId] === undefined) return;
        const { [documentId]: _cleared, ...rest } = get().inserts;
        set({ inserts: rest });
      },
      get: (documentId) => get().inserts[documentId],
    };
  });
}

export const useInlineInsertStore = createInlineInsertStore();
