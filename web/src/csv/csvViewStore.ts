// Per file, whether its first row is a header; kept in local storage under "ostrel-csv-view" for at
// most 300 paths (the least recently updated go first).

import { create } from 'zustand';
import { keepNewest } from '../stores/readingPositionsStore';
import { loadPersisted, savePersisted, type PersistOptions } from '../stores/persisted';

export const CSV_VIEW_STORAGE_KEY = 'ostrel-csv-view';
export const CSV_VIEW_LIMIT = 300;

export interface CsvViewEntry {
  readonly hasHeaderRow: boolean;
  readonly updatedAt: number;
}

interface CsvViewFields {
  views: Readonly<Record<string, CsvViewEntry>>;
}

interface CsvViewState extends CsvViewFields {
  getHeaderRow(path: string): boolean | null;
  setHeaderRow(path: string, hasHeaderRow: boolean): void;
  syncPathChange(oldPath: string, newPath: string): void;
  forget(path: string): void;
}

const isEntry = (value: unknown): value is CsvViewEntry =>
  value !== null && typeof value === 'object' && typeof (value as CsvViewEntry).hasHeaderRow === 'boolean' && typeof (value as CsvViewEntry).updatedAt === 'number';

const persistence: PersistOptions<CsvViewFields> = {
  key: CSV_VIEW_STORAGE_KEY,
  sanitize: (stored) => {
    if (stored.views === null || typeof stored.views !== 'object') return {};
    return { views: Object.fromEntries(Object.entries(stored.views as Record<string, unknown>).filter(([, value]) => isEntry(value))) as Record<string, CsvViewEntry> };
  },
};

export function createCsvViewStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null, now: () => number = Date.now) {
  const options = { ...persistence, storage };
  const store = create<CsvViewState>()((set, get) => {
    const write = (views: Record<string, CsvViewEntry>) => {
      set({ views });
      savePersisted({ views }, options);
    };
    return {
      ...loadPersisted<CsvViewFields>({ views: {} }, options),
      getHeaderRow: (path) => get().views[path]?.hasHeaderRow ?? null,
      setHeaderRow: (path, hasHeaderRow) => write(keepNewest({ ...get().views, [path]: { hasHeaderRow, updatedAt: now() } }, CSV_VIEW_LIMIT)),
      syncPathChange: (oldPath, newPath) => {
        const entry = get().views[oldPath];
        if (entry === undefined || oldPath === newPath) return;
        const views = { ...get().views, [newPath]: entry };
        delete views[oldPath];
        write(views);
      },
      forget: (path) => {
        if (get().views[path] === undefined) return;
        const views = { ...get().views };
        delete views[path];
        write(views);
      },
    };
  });
  return store;
}

export const useCsvViewStore = createCsvViewStore();
