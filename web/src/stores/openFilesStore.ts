// The open tabs: their order, the one preview tab, the order of activation and the recently closed
// paths. The tabs, the preview and the last active path are kept in local storage under
// "ostrel-open-files"; the settings tab is never kept, and after reading the stored value back a
// preview or last active path that is not a tab is cleared.

import { create } from 'zustand';
import { loadPersisted, savePersisted, type PersistOptions } from './persisted';

export const OPEN_FILES_STORAGE_KEY = 'ostrel-open-files';
export const SETTINGS_PATH = 'settings://';
export const RECENTLY_CLOSED_LIMIT = 25;

export interface OpenFilesFields {
  openFiles: string[];
  previewPath: string | null;
  recentOrder: string[];
  recentlyClosed: string[];
  lastActivePath: string | null;
}

type PersistedOpenFiles = Pick<OpenFilesFields, 'openFiles' | 'previewPath' | 'lastActivePath'>;

export interface OpenFilesState extends OpenFilesFields {
  openFile(path: string): void;
  /** Opens `path` as the preview; answers the preview path it replaced, if any. */
  openPreview(path: string): string | null;
  promoteIfPreview(path: string): void;
  markActive(path: string): void;
  /** Closes `path`; answers the tab to select next. */
  closeFile(path: string): string | null;
  getNextFile(path: string): string | null;
  reopenLastClosed(): string | null;
  forgetClosed(path: string): void;
  closeAllFiles(): void;
  closeOthers(path: string): void;
  closeAbove(index: number): void;
  closeBelow(index: number): void;
  reorderFiles(from: number, to: number): void;
  replaceFile(oldPath: string, newPath: string): void;
  reconcileVirtual(paths: readonly string[]): void;
}

const DEFAULTS: OpenFilesFields = { openFiles: [], previewPath: null, recentOrder: [], recentlyClosed: [], lastActivePath: null };

const isText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** The stored value made valid: no settings tab, no duplicates, and no dangling preview or last path. */
export function sanitizeOpenFiles(stored: Record<string, unknown>): Partial<OpenFilesFields> {
  const openFiles = Array.isArray(stored.openFiles)
    ? [...new Set(stored.openFiles.filter(isText).filter((path) => path !== SETTINGS_PATH))]
    : [];
  const keep = (value: unknown) => (isText(value) && openFiles.includes(value) ? value : null);
  return { openFiles, previewPath: keep(stored.previewPath), lastActivePath: keep(stored.lastActivePath) };
}

export const openFilesPersistence: PersistOptions<OpenFilesFields> = { key: OPEN_FILES_STORAGE_KEY, sanitize: sanitizeOpenFiles };

const persistedFields = (state: OpenFilesFields): PersistedOpenFiles => ({
  openFiles: state.openFiles.filter((path) => path !== SETTINGS_PATH),
  previewPath: state.previewPath === SETTINGS_PATH ? null : state.previewPath,
  lastActivePath: state.lastActivePath,
});

/** The tab to select after `path` closes: the most recently activated other tab, else the right, else the left. */
export function nextFileAfterClose(state: Pick<OpenFilesFields, 'openFiles' | 'recentOrder'>, path: string): string | null {
  const index = state.openFiles.indexOf(path);
  if (index === -1 || state.openFiles.length === 1) return null;
  const recent = state.recentOrder.find((candidate) => candidate !== path && state.openFiles.includes(candidate));
  if (recent !== undefined) return recent;
  return state.openFiles[index + 1] ?? state.openFiles[index - 1] ?? null;
}

/** Makes an open-files store reading from and writing to `storage` (local storage by default). */
export function createOpenFilesStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null) {
  const options = { ...openFilesPersistence, storage };
  const store = create<OpenFilesState>()((set, get) => {
    /** Keeps only `kept` tabs in the order and clears a preview that is gone. */
    const keepOnly = (kept: string[]) => {
      const { recentOrder, previewPath } = get();
      set({
        openFiles: kept,
        recentOrder: recentOrder.filter((path) => kept.includes(path)),
        previewPath: previewPath !== null && kept.includes(previewPath) ? previewPath : null,
      });
    };
    return {
      ...loadPersisted(DEFAULTS, options),
      openFile: (path) => {
        const { openFiles, previewPath } = get();
        if (previewPath === path) set({ previewPath: null });
        if (!openFiles.includes(path)) set({ openFiles: [...openFiles, path] });
      },
      openPreview: (path) => {
        const { openFiles, previewPath, recentOrder } = get();
        if (path.includes('://')) {
          get().openFile(path);
          return null;
        }
        if (openFiles.includes(path)) return null;
        if (previewPath !== null) {
          const at = openFiles.indexOf(previewPath);
          if (at !== -1) {
            const next = [...openFiles];
            next[at] = path;
            set({ openFiles: next, previewPath: path, recentOrder: recentOrder.filter((item) => item !== previewPath) });
            return previewPath;
          }
          console.warn('[openFilesStore] previewPath not in openFiles, healing:', previewPath);
        }
        set({ openFiles: [...openFiles, path], previewPath: path });
        return null;
      },
      promoteIfPreview: (path) => {
        if (get().previewPath === path) set({ previewPath: null });
      },
      markActive: (path) => {
        const recentOrder = [path, ...get().recentOrder.filter((item) => item !== path)];
        set(path === SETTINGS_PATH ? { recentOrder } : { recentOrder, lastActivePath: path });
      },
      closeFile: (path) => {
        const next = get().getNextFile(path);
        const { openFiles, recentOrder, previewPath, recentlyClosed } = get();
        const closed =
          path === SETTINGS_PATH ? recentlyClosed : [...recentlyClosed.filter((item) => item !== path), path].slice(-RECENTLY_CLOSED_LIMIT);
        set({
          openFiles: openFiles.filter((item) => item !== path),
          recentOrder: recentOrder.filter((item) => item !== path),
          previewPath: previewPath === path ? null : previewPath,
          recentlyClosed: closed,
        });
        return next;
      },
      getNextFile: (path) => nextFileAfterClose(get(), path),
      reopenLastClosed: () => {
        const { recentlyClosed } = get();
        const last = recentlyClosed[recentlyClosed.length - 1];
        if (last === undefined) return null;
        set({ recentlyClosed: recentlyClosed.slice(0, -1) });
        return last;
      },
      forgetClosed: (path) => set({ recentlyClosed: get().recentlyClosed.filter((item) => item !== path) }),
      closeAllFiles: () => set({ openFiles: [], recentOrder: [], previewPath: null }),
      closeOthers: (path) => keepOnly(get().openFiles.filter((item) => item === path)),
      closeAbove: (index) => {
        if (index <= 0) return;
        keepOnly(get().openFiles.slice(index));
      },
      closeBelow: (index) => {
        const { openFiles } = get();
        if (index >= openFiles.length - 1) return;
        keepOnly(openFiles.slice(0, index + 1));
      },
      reorderFiles: (from, to) => {
        const openFiles = [...get().openFiles];
        const [moved] = openFiles.splice(from, 1);
        if (moved === undefined) return;
        openFiles.splice(Math.max(0, Math.min(to, openFiles.length)), 0, moved);
        set({ openFiles, previewPath: get().previewPath === moved ? null : get().previewPath });
      },
      replaceFile: (oldPath, newPath) => {
        const swap = (item: string) => (item === oldPath ? newPath : item);
        const { openFiles, recentOrder, previewPath, lastActivePath } = get();
        set({
          openFiles: [...new Set(openFiles.map(swap))],
          recentOrder: [...new Set(recentOrder.map(swap))],
          previewPath: previewPath === oldPath ? newPath : previewPath,
          lastActivePath: lastActivePath === oldPath ? newPath : lastActivePath,
        });
      },
      reconcileVirtual: (paths) => {
        const listed = new Set(paths);
        const kept = get().openFiles.filter((path) => !path.startsWith('virtual://') || listed.has(path));
        const added = paths.filter((path) => !kept.includes(path));
        keepOnly([...kept, ...added]);
      },
    };
  });
  store.subscribe((state, previous) => {
    const next = persistedFields(state);
    if (JSON.stringify(next) !== JSON.stringify(persistedFields(previous))) savePersisted(next, options);
  });
  return store;
}

export const useOpenFilesStore = createOpenFilesStore();
