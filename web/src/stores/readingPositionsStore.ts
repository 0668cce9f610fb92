// Where the reader was in each document: a text offset per path, kept in local storage under
// "ostrel-reading-positions" for at most 300 paths (the least recently updated go first).

import { create } from 'zustand';
import { loadPersisted, savePersisted, type PersistOptions } from './persisted';

export const READING_POSITIONS_STORAGE_KEY = 'ostrel-reading-positions';
export const READING_POSITIONS_LIMIT = 300;

export interface ReadingPosition {
  readonly offset: number;
  readonly updatedAt: number;
}

interface ReadingPositionsFields {
  positions: Readonly<Record<string, ReadingPosition>>;
}

interface ReadingPositionsState extends ReadingPositionsFields {
  savePosition(path: string, offset: number): void;
  getPosition(path: string): number | null;
  replaceKey(oldPath: string, newPath: string): void;
  remove(path: string): void;
}

function isPosition(value: unknown): value is ReadingPosition {
  if (value === null || typeof value !== 'object') return false;
  const record = value as Record<string, unknown>;
  return typeof record.offset === 'number' && Number.isFinite(record.offset) && record.offset > 0 && typeof record.updatedAt === 'number';
}

export const readingPositionsPersistence: PersistOptions<ReadingPositionsFields> = {
  key: READING_POSITIONS_STORAGE_KEY,
  sanitize: (stored) => {
    if (stored.positions === null || typeof stored.positions !== 'object') return {};
    return { positions: Object.fromEntries(Object.entries(stored.positions as Record<string, unknown>).filter(([, value]) => isPosition(value))) as Record<string, ReadingPosition> };
  },
};

/** The newest `limit` entries of a record stamped with `updatedAt`. */
export function keepNewest<T extends { readonly updatedAt: number }>(entries: Readonly<Record<string, T>>, limit: number): Record<string, T> {
  const list = Object.entries(entries);
  if (list.length <= limit) return { ...entries };
  list.sort((a, b) => b[1].updatedAt - a[1].updatedAt);
  return Object.fromEntries(list.slice(0, limit));
}

export function createReadingPositionsStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null, now: () => number = Date.now) {
  const options = { ...readingPositionsPersistence, storage };
  const store = create<ReadingPositionsState>()((set, get) => {
    const without = (path: string) => {
      const positions = { ...get().positions };
      delete positions[path];
      return positions;
    };
    return {
      ...loadPersisted<ReadingPositionsFields>({ positions: {} }, options),
      savePosition: (path, offset) => {
        if (!(offset > 0)) {
          if (get().positions[path] !== undefined) set({ positions: without(path) });
          return;
        }
        const positions = { ...get().positions, [path]: { offset: Math.floor(offset), updatedAt: now() } };
        set({ positions: keepNewest(positions, READING_POSITIONS_LIMIT) });
      },
      getPosition: (path) => get().positions[path]?.offset ?? null,
      replaceKey: (oldPath, newPath) => {
        const entry = get().positions[oldPath];
        if (entry === undefined) return;
        set({ positions: { ...without(oldPath), [newPath]: entry } });
      },
      remove: (path) => {
        if (get().positions[path] !== undefined) set({ positions: without(path) });
      },
    };
  });
  store.subscribe((state, previous) => {
    if (state.positions !== previous.positions) savePersisted({ positions: state.positions }, options);
  });
  return store;
}

export const useReadingPositionsStore = createReadingPositionsStore();
