// Column widths of the tables of each document, kept in local storage under "ostrel-table-layouts"
// for at most 200 documents (the least recently changed go first). A width is a number of pixels, or
// null for a column that sizes itself.

import { create } from 'zustand';
import { loadPersisted, savePersisted, type PersistOptions } from './persisted';
import { keepNewest } from './readingPositionsStore';

export const TABLE_LAYOUTS_STORAGE_KEY = 'ostrel-table-layouts';
export const TABLE_LAYOUTS_LIMIT = 200;

export type ColumnWidths = readonly (number | null)[];

export interface DocumentTableLayout {
  readonly updatedAt: number;
  readonly tables: Readonly<Record<string, ColumnWidths>>;
}

interface TableLayoutsFields {
  layouts: Readonly<Record<string, DocumentTableLayout>>;
}

interface TableLayoutsState extends TableLayoutsFields {
  setWidths(documentPath: string, tableKey: string, widths: ColumnWidths): void;
  getWidths(documentPath: string, tableKey: string): ColumnWidths | null;
  clearTable(documentPath: string, tableKey: string): void;
  renameTable(documentPath: string, from: string, to: string): void;
  replaceKey(oldPath: string, newPath: string): void;
}

const isWidths = (value: unknown): value is ColumnWidths =>
  Array.isArray(value) && value.every((width) => width === null || (typeof width === 'number' && Number.isFinite(width)));

function sanitizeLayout(value: unknown): DocumentTableLayout | null {
  if (value === null || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (typeof record.updatedAt !== 'number' || record.tables === null || typeof record.tables !== 'object') return null;
  const tables = Object.fromEntries(Object.entries(record.tables as Record<string, unknown>).filter(([, widths]) => isWidths(widths))) as Record<string, ColumnWidths>;
  return { updatedAt: record.updatedAt, tables };
}

export const tableLayoutsPersistence: PersistOptions<TableLayoutsFields> = {
  key: TABLE_LAYOUTS_STORAGE_KEY,
  sanitize: (stored) => {
    if (stored.layouts === null || typeof stored.layouts !== 'object') return {};
    const layouts: Record<string, DocumentTableLayout> = {};
    for (const [path, value] of Object.entries(stored.layouts as Record<string, unknown>)) {
      const layout = sanitizeLayout(value);
      if (layout !== null) layouts[path] = layout;
    }
    return { layouts };
  },
};

export function createTableLayoutsStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null, now: () => number = Date.now) {
  const options = { ...tableLayoutsPersistence, storage };
  const store = create<TableLayoutsState>()((set, get) => {
    const withTables = (documentPath: string, tables: Record<string, ColumnWidths>) => {
      const layouts = { ...get().layouts };
      if (Object.keys(tables).length === 0) delete layouts[documentPath];
      else layouts[documentPath] = { updatedAt: now(), tables };
      set({ layouts: keepNewest(layouts, TABLE_LAYOUTS_LIMIT) });
    };
    return {
      ...loadPersisted<TableLayoutsFields>({ layouts: {} }, options),
      setWidths: (documentPath, tableKey, widths) => {
        const tables = { ...(get().layouts[documentPath]?.tables ?? {}) };
        if (widths.every((width) => width === null)) {
          if (tables[tableKey] === undefined) return;
          delete tables[tableKey];
        } else {
          tables[tableKey] = [...widths];
        }
        withTables(documentPath, tables);
      },
      getWidths: (documentPath, tableKey) => get().layouts[documentPath]?.tables[tableKey] ?? null,
      clearTable: (documentPath, tableKey) => {
        const layout = get().layouts[documentPath];
        if (layout?.tables[tableKey] === undefined) return;
        const tables = { ...layout.tables };
        delete tables[tableKey];
        withTables(documentPath, tables);
      },
      renameTable: (documentPath, from, to) => {
        const layout = get().layouts[documentPath];
        const widths = layout?.tables[from];
        if (layout === undefined || widths === undefined || from === to) return;
        const tables = { ...layout.tables };
        delete tables[from];
        if (tables[to] === undefined) tables[to] = widths;
        withTables(documentPath, tables);
      },
      replaceKey: (oldPath, newPath) => {
        const layout = get().layouts[oldPath];
        if (layout === undefined) return;
        const layouts = { ...get().layouts };
        delete layouts[oldPath];
        layouts[newPath] = { updatedAt: now(), tables: layout.tables };
        set({ layouts });
      },
    };
  });
  store.subscribe((state, previous) => {
    if (state.layouts !== previous.layouts) savePersisted({ layouts: state.layouts }, options);
  });
  return store;
}

export const useTableLayoutsStore = createTableLayoutsStore();
