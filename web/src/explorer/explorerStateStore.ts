// Which folders of the Explorer are expanded, and its sort choice, kept in local storage under
// "ostrel:explorer-state" so that the tree looks the same after a reload.

import { create } from 'zustand';

export const EXPLORER_STATE_KEY = 'ostrel:explorer-state';

export interface FolderState {
  readonly expanded: boolean;
}

export interface ExplorerStateFields {
  folderStates: Readonly<Record<string, FolderState>>;
  sortBy: 'name';
  sortOrder: 'asc';
}

export interface ExplorerState extends ExplorerStateFields {
  isExpanded(path: string): boolean;
  toggleFolder(path: string): void;
  expandFolder(path: string): void;
  collapseFolder(path: string): void;
  collapseAll(): void;
  expandFolders(paths: readonly string[]): void;
  /** After a rename or move: the states of `from` and every folder below it follow to `to`. */
  moveFolderStates(from: string, to: string): void;
}

type StateStorage = Pick<Storage, 'getItem' | 'setItem'>;

const DEFAULTS: ExplorerStateFields = { folderStates: {}, sortBy: 'name', sortOrder: 'asc' };

function defaultStorage(): StateStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored state, or the defaults when there is none or it cannot be read. */
export function hydrateExplorerState(storage: StateStorage | null): ExplorerStateFields {
  try {
    const raw = storage?.getItem(EXPLORER_STATE_KEY) ?? null;
    if (raw === null) return DEFAULTS;
    const parsed = JSON.parse(raw) as { state?: { folderStates?: unknown } };
    const states = parsed?.state?.folderStates;
    if (states === null || typeof states !== 'object' || Array.isArray(states)) throw new Error('folderStates is not an object');
    const folderStates: Record<string, FolderState> = {};
    for (const [path, value] of Object.entries(states as Record<string, unknown>)) {
      if (value !== null && typeof value === 'object' && (value as { expanded?: unknown }).expanded === true) folderStates[path] = { expanded: true };
    }
    return { ...DEFAULTS, folderStates };
  } catch (error) {
    console.warn('Failed to hydrate explorer state:', error);
    return DEFAULTS;
  }
}

function persist(storage: StateStorage | null, fields: ExplorerStateFields): void {
  try {
    storage?.setItem(EXPLORER_STATE_KEY, JSON.stringify({ state: fields, version: 0 }));
  } catch (error) {
    console.warn('Failed to persist explorer state:', error);
  }
}

export function createExplorerStateStore(storage: StateStorage | null = defaultStorage()) {
  const store = create<ExplorerState>()((set, get) => {
    const setExpanded = (paths: readonly string[], expanded: boolean) => {
      const folderStates = { ...get().folderStates };
      let changed = false;
      for (const path of paths) {
        if ((folderStates[path]?.expanded === true) === expanded) continue;
        changed = true;
        if (expanded) folderStates[path] = { expanded: true };
        else delete folderStates[path];
      }
      if (changed) set({ folderStates });
    };
    return {
      ...hydrateExplorerState(storage),
      isExpanded: (path) => get().folderStates[path]?.expanded === true,
      toggleFolder: (path) => setExpanded([path], !get().isExpanded(path)),
      expandFolder: (path) => setExpanded([path], true),
      collapseFolder: (path) => setExpanded([path], false),
      collapseAll: () => set({ folderStates: {} }),
      expandFolders: (paths) => setExpanded(paths, true),
      moveFolderStates: (from, to) => {
        const folderStates: Record<string, FolderState> = {};
        let changed = false;
        for (const [path, value] of Object.entries(get().folderStates)) {
          if (path === from || path.startsWith(`${from}/`)) {
            folderStates[`${to}${path.slice(from.length)}`] = value;
            changed = true;
          } else folderStates[path] = value;
        }
        if (changed) set({ folderStates });
      },
    };
  });
  store.subscribe((state, previous) => {
    if (state.folderStates !== previous.folderStates) persist(storage, { folderStates: state.folderStates, sortBy: state.sortBy, sortOrder: state.sortOrder });
  });
  return store;
}

export const useExplorerStateStore = createExplorerStateStore();
