// The scans behind the Explorer: the roots, each root's files and folders, the source pairs of the
// expanded folders, and whether indexing is on. A rescan reads the roots again and scans every root
// concurrently; a root whose scan fails stays listed with empty lists and is marked unavailable (one
// warning per root that newly became unavailable, not one per rescan). When rescans overlap, only
// the newest one's answer is kept.

import { create } from 'zustand';
import { toast } from 'sonner';
import { settings, system } from '../ipc/api';
import { checkPathsAreDirectories, listSourcePairs, scanDirectoriesForRoot, scanFilesForRoot } from '../ipc/files';
import { listen } from '../ipc/client';
import type { Unlisten } from '../ipc/events';
import type { WorkspaceRoot } from '../ipc/types';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { filesFromAnswer, foldersFromAnswer, sourcePairsFromAnswer, type RootScan } from './fileTree';
import { rootName } from './treeRules';

export const FS_CHANGES_SETTLE_MS = 500;

export interface ExplorerScanState {
  scans: readonly RootScan[];
  /** Source file → its converted Markdown copy, for the folders asked so far. */
  sourcePairs: ReadonlyMap<string, string>;
  askedPairFolders: ReadonlySet<string>;
  indexingEnabled: boolean;
  scanned: boolean;
  rescan(): Promise<void>;
  loadSourcePairs(folders: readonly string[]): void;
}

let rescanSequence = 0;
let rootsSequence = 0;
let unavailableBefore = new Set<string>();

/** Reads the roots; an answer overtaken by a newer refresh is not stored. */
export async function refreshRootsNewestWins(): Promise<WorkspaceRoot[]> {
  const sequence = ++rootsSequence;
  const answer = await system.listWorkspaceRoots();
  const roots = Array.isArray(answer) ? answer.filter((root) => typeof root?.path === 'string') : [];
  if (sequence === rootsSequence) useWorkspaceRootsStore.setState({ roots, loaded: true });
  return roots;
}

/**
 * Which roots are still folders on disk. The scans of a root that was removed answer empty lists
 * rather than failing, so the roots are checked on their own; when the check itself cannot run,
 * every root counts as present and only failing scans mark a root unavailable.
 */
async function presentRoots(roots: readonly string[]): Promise<ReadonlySet<string>> {
  if (roots.length === 0) return new Set();
  try {
    const flags = await checkPathsAreDirectories([...roots]);
    return new Set(roots.filter((_, index) => !Array.isArray(flags) || flags[index] !== false));
  } catch {
    return new Set(roots);
  }
}

async function scanRoot(root: string, present: boolean): Promise<RootScan> {
  if (!present) return { root, files: [], folders: [], unavailable: true };
  try {
    const [files, folders] = await Promise.all([scanFilesForRoot(root), scanDirectoriesForRoot(root)]);
    return { root, files: filesFromAnswer(files), folders: foldersFromAnswer(folders), unavailable: false };
  } catch (error) {
    console.warn(`[Explorer] scanning ${root} failed:`, error);
    return { root, files: [], folders: [], unavailable: true };
  }
}

export const useExplorerScan = create<ExplorerScanState>()((set, get) => ({
  scans: [],
  sourcePairs: new Map(),
  askedPairFolders: new Set(),
  indexingEnabled: false,
  scanned: false,
  rescan: async () => {
    const sequence = ++rescanSequence;
    try {
      const roots = await refreshRootsNewestWins();
      const present = await presentRoots(roots.map((root) => root.path));
      const [scans, indexingEnabled] = await Promise.all([
        Promise.all(roots.map((root) => scanRoot(root.path, present.has(root.path)))),
        settings.getIndexingEnabled().then(
          (value) => value === true,
          () => false,
        ),
      ]);
      if (sequence !== rescanSequence) return;
      const unavailable = new Set(scans.filter((scan) => scan.unavailable).map((scan) => scan.root));
      for (const root of unavailable) {
        if (!unavailableBefore.has(root)) toast.warning(`Folder "${rootName(root)}" is no longer accessible`);
      }
      unavailableBefore = unavailable;
      const total = scans.reduce((count, scan) => count + scan.files.length, 0);
      console.info('[Explorer] Loaded', scans.length, 'roots with', total, 'total files');
      set({ scans, indexingEnabled, scanned: true, sourcePairs: new Map(), askedPairFolders: new Set() });
      get().loadSourcePairs(roots.map((root) => root.path));
    } catch (error) {
      console.error('Failed to scan filesystem:', error);
    }
  },
  loadSourcePairs: (folders) => {
    const asked = get().askedPairFolders;
    const fresh = folders.filter((folder) => !asked.has(folder));
    if (fresh.length === 0) return;
    const sequence = rescanSequence;
    set({ askedPairFolders: new Set([...asked, ...fresh]) });
    for (const folder of fresh) {
      listSourcePairs(folder).then(
        (answer) => {
          // Pairs of a scan that was replaced meanwhile are no longer needed.
          if (sequence !== rescanSequence) return;
          const found = sourcePairsFromAnswer(answer);
          if (found.size === 0) return;
          set({ sourcePairs: new Map([...get().sourcePairs, ...found]) });
        },
        (error: unknown) => console.warn(`[Explorer] source pairs of ${folder} unavailable:`, error),
      );
    }
  },
}));

/**
 * Rescans 500 ms after the last of a run of file-system notices; also on "ostrel:workspace-changed".
 * Answers the removal of both listeners.
 */
export function followWorkspaceChanges(onWorkspaceChanged: (newRoot: string | null) => void): Unlisten {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stopFs = listen('fs:changes', () => {
    clearTimeout(timer);
    timer = setTimeout(() => void useExplorerScan.getState().rescan(), FS_CHANGES_SETTLE_MS);
  });
  const onChanged = (event: Event) => {
    const newRoot = (event as CustomEvent<{ newRoot?: unknown } | null>).detail?.newRoot;
    onWorkspaceChanged(typeof newRoot === 'string' && newRoot !== '' ? newRoot : null);
    void useExplorerScan.getState().rescan();
  };
  window.addEventListener('ostrel:workspace-changed', onChanged);
  return () => {
    clearTimeout(timer);
    stopFs();
    window.removeEventListener('ostrel:workspace-changed', onChanged);
  };
}

/** Forgets which roots were unavailable (tests). */
export function resetExplorerScanMemory(): void {
  unavailableBefore = new Set();
}
