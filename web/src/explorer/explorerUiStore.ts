// What the Explorer panel shows beyond the tree's folders: the open sections, the selected file, the
// Markdown files whose outline is expanded (with the outlines fetched for them), the roots whose
// indexing switch is busy, and the row to scroll to. Kept in memory for the page's life, except the
// open sections, which are kept in local storage so that a reload finds the workspace as it was.

import { create } from 'zustand';
import { outline as outlineApi } from '../ipc/api';
import { loadPersisted, savePersisted } from '../stores/persisted';

export const OPEN_SECTION = 'open';
export const RECENT_SECTION = 'recent';
export const INITIAL_SECTIONS = [OPEN_SECTION, RECENT_SECTION, 'search-files', 'search-content'] as const;

export const rootSectionKey = (root: string) => `root:${root}`;

export const EXPLORER_SECTIONS_KEY = 'ostrel:explorer-sections';

function storedSections(): ReadonlySet<string> {
  const { openSections } = loadPersisted<{ openSections: readonly string[] }>(
    { openSections: INITIAL_SECTIONS },
    {
      key: EXPLORER_SECTIONS_KEY,
      sanitize: (stored) =>
        Array.isArray(stored.openSections) ? { openSections: stored.openSections.filter((key): key is string => typeof key === 'string') } : {},
    },
  );
  return new Set(openSections);
}

export interface OutlineEntry {
  /** The heading's anchor, used as its section number. */
  readonly number: string;
  readonly level: number;
  readonly title: string;
}

export interface ExplorerUiState {
  openSections: ReadonlySet<string>;
  selectedPath: string | null;
  expandedOutlines: ReadonlySet<string>;
  outlines: Readonly<Record<string, readonly OutlineEntry[]>>;
  busyRoots: ReadonlySet<string>;
  scrollRequest: { readonly key: string; readonly ts: number } | null;
  toggleSection(key: string): void;
  openSection(key: string): void;
  /** Opens the section of `root` and closes every other root section ("open" and "recent" stay). */
  focusRootSection(root: string): void;
  select(path: string | null): void;
  toggleOutline(path: string): void;
  expandOutline(path: string): void;
  collapseOutline(path: string): void;
  /** After a rename or move: an expanded outline and the selection follow the file to its new path. */
  followPath(from: string, to: string): void;
  setRootBusy(root: string, busy: boolean): void;
  requestScroll(key: string): void;
}

/** The outline answer as entries; anything unreadable gives none. */
export function outlineFromAnswer(answer: unknown): OutlineEntry[] {
  if (!Array.isArray(answer)) return [];
  const entries: OutlineEntry[] = [];
  for (const item of answer) {
    if (item === null || typeof item !== 'object') continue;
    const record = item as { anchor?: unknown; level?: unknown; title?: unknown };
    if (typeof record.anchor !== 'string' || typeof record.title !== 'string') continue;
    entries.push({ number: record.anchor, level: typeof record.level === 'number' ? record.level : 1, title: record.title });
  }
  return entries;
}

export const useExplorerUi = create<ExplorerUiState>()((set, get) => {
  const fetchOutline = (path: string) => {
    outlineApi.getDocumentOutline(path).then(
      (answer) => {
        // The outline of a file that was collapsed meanwhile is no longer needed.
        if (!get().expandedOutlines.has(path)) return;
        set({ outlines: { ...get().outlines, [path]: outlineFromAnswer(answer) } });
      },
      (error: unknown) => {
        console.warn(`[Explorer] outline of ${path} unavailable:`, error);
        if (get().expandedOutlines.has(path)) set({ outlines: { ...get().outlines, [path]: [] } });
      },
    );
  };
  const withKey = (keys: ReadonlySet<string>, key: string, present: boolean) => {
    const next = new Set(keys);
    if (present) next.add(key);
    else next.delete(key);
    return next;
  };
  return {
    openSections: storedSections(),
    selectedPath: null,
    expandedOutlines: new Set(),
    outlines: {},
    busyRoots: new Set(),
    scrollRequest: null,
    toggleSection: (key) => set({ openSections: withKey(get().openSections, key, !get().openSections.has(key)) }),
    openSection: (key) => {
      if (!get().openSections.has(key)) set({ openSections: withKey(get().openSections, key, true) });
    },
    focusRootSection: (root) => {
      const kept = [...get().openSections].filter((key) => !key.startsWith('root:'));
      set({ openSections: new Set([...kept, rootSectionKey(root)]) });
    },
    select: (path) => set({ selectedPath: path }),
    toggleOutline: (path) => (get().expandedOutlines.has(path) ? get().collapseOutline(path) : get().expandOutline(path)),
    expandOutline: (path) => {
      if (get().expandedOutlines.has(path)) return;
      set({ expandedOutlines: withKey(get().expandedOutlines, path, true) });
      fetchOutline(path);
    },
    collapseOutline: (path) => {
      if (!get().expandedOutlines.has(path)) return;
      const outlines = { ...get().outlines };
      delete outlines[path];
      set({ expandedOutlines: withKey(get().expandedOutlines, path, false), outlines });
    },
    followPath: (from, to) => {
      if (get().selectedPath === from) set({ selectedPath: to });
      if (!get().expandedOutlines.has(from)) return;
      get().collapseOutline(from);
      get().expandOutline(to);
    },
    setRootBusy: (root, busy) => set({ busyRoots: withKey(get().busyRoots, root, busy) }),
    requestScroll: (key) => set({ scrollRequest: { key, ts: Date.now() } }),
  };
});

useExplorerUi.subscribe((state, previous) => {
  if (state.openSections !== previous.openSections) savePersisted({ openSections: [...state.openSections] }, { key: EXPLORER_SECTIONS_KEY });
});
