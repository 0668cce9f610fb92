// What a tab holds while it is not the one in the editor: its text, where it was scrolled, the
// caret, whether it has unsaved changes; and beside the store, the editor's undo history per tab.
// Snapshots live in memory only (drafts have their own copies in the back end).
//
// `content` is null when no text was captured (a snapshot made only to carry the dirty flag); an
// empty text is a real text that must be saved like any other.

import { create } from 'zustand';
import { useOpenFilesStore } from './openFilesStore';

export interface TabSnapshot {
  readonly content: string | null;
  readonly scrollTop: number;
  readonly topOffset?: number;
  readonly cursorPos: number;
  readonly isDirty: boolean;
  readonly timestamp: number;
  /** The body the text was last loaded or saved as; a save of the snapshot checks the disk against it. */
  readonly savedBody?: string;
}

interface TabSnapshotsState {
  snapshots: Readonly<Record<string, TabSnapshot>>;
  saveSnapshot(path: string, snapshot: Omit<TabSnapshot, 'timestamp'> & { timestamp?: number }): void;
  getSnapshot(path: string): TabSnapshot | undefined;
  clearSnapshot(path: string): void;
  setDirty(path: string, dirty: boolean): void;
  getDirtyPaths(): string[];
  replaceKey(oldPath: string, newPath: string): void;
  saveHistory(path: string, history: unknown): void;
  getHistory(path: string): unknown;
  clearHistory(path: string): void;
}

/** The collaborators of the store: whether a path is an open tab, and how a preview is promoted. */
export interface TabSnapshotsDeps {
  isOpenTab(path: string): boolean;
  promoteIfPreview(path: string): void;
}

export function createTabSnapshotsStore(deps: TabSnapshotsDeps) {
  const histories = new Map<string, unknown>();
  return create<TabSnapshotsState>()((set, get) => ({
    snapshots: {},
    saveSnapshot: (path, snapshot) => {
      if (!deps.isOpenTab(path)) return;
      set({ snapshots: { ...get().snapshots, [path]: { ...snapshot, timestamp: snapshot.timestamp ?? Date.now() } } });
    },
    getSnapshot: (path) => get().snapshots[path],
    clearSnapshot: (path) => {
      if (get().snapshots[path] === undefined) return;
      const snapshots = { ...get().snapshots };
      delete snapshots[path];
      set({ snapshots });
    },
    setDirty: (path, dirty) => {
      const existing = get().snapshots[path];
      if (existing !== undefined) {
        if (existing.isDirty !== dirty) set({ snapshots: { ...get().snapshots, [path]: { ...existing, isDirty: dirty } } });
      } else if (dirty) {
        if (!deps.isOpenTab(path)) return;
        set({ snapshots: { ...get().snapshots, [path]: { content: null, scrollTop: 0, cursorPos: 0, isDirty: true, timestamp: Date.now() } } });
      }
      if (dirty) deps.promoteIfPreview(path);
    },
    getDirtyPaths: () => Object.entries(get().snapshots).filter(([, snapshot]) => snapshot.isDirty).map(([path]) => path),
    replaceKey: (oldPath, newPath) => {
      const snapshot = get().snapshots[oldPath];
      if (snapshot !== undefined) {
        const snapshots = { ...get().snapshots, [newPath]: snapshot };
        delete snapshots[oldPath];
        set({ snapshots });
      }
      if (histories.has(oldPath)) {
        histories.set(newPath, histories.get(oldPath));
        histories.delete(oldPath);
      }
    },
    saveHistory: (path, history) => {
      if (deps.isOpenTab(path)) histories.set(path, history);
    },
    getHistory: (path) => histories.get(path),
    clearHistory: (path) => void histories.delete(path),
  }));
}


export const useTabSnapshotsStore = createTabSnapshotsStore({
  isOpenTab: (path) => useOpenFilesStore.getState().openFiles.includes(path),
  promoteIfPreview: (path) => useOpenFilesStore.getState().promoteIfPreview(path),
});
