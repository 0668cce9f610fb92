// The scans of the workspace that the Explorer shows and global search and the file pickers read:
// the roots, each root's files and folders, the source pairs of the expanded folders, and whether
// indexing is on. A rescan reads the roots again and scans every root concurrently; a root whose scan
// fails stays listed with empty lists and is marked unavailable (one warning per root that newly
// became unavailable, not one per rescan). When rescans overlap, only the newest one's answer is kept.

import { create } from 'zustand';
import { toast } from 'sonner';
import { settings, system } from '../ipc/api';
import { checkPathsAreDirectories, listSourcePairs, scanDirectoriesForRoot, scanFilesForRoot } from '../ipc/files';
import { listen } from '../ipc/client';
import type { Unlisten } from '../ipc/events';
import type { WorkspaceRoot } from '../ipc/types';
import { useDocumentsStore } from './documentsStore';
import { useWorkspaceRootsStore } from './workspaceRootsStore';
import { filesFromAnswer, foldersFromAnswer, sourcePairsFromAnswer, type RootScan } from '../files/fileTree';
import { rootName } from '../files/treeRules';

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
 * Whether a change of an "fs:changes" batch is only the rewrite of a file the running or last sync
 * indexed: its id written in place, or a new version renamed over it (which the watcher may report
 * as the file's creation; the sync found it, so it was there before).
 */
function isSyncWrite(change: unknown, written: ReadonlySet<string>): boolean {
  if (typeof change !== 'object' || change === null) return false;
  const { change_type: type, path } = change as { change_type?: unknown; path?: unknown };
  return (type === 'modified' || type === 'created') && typeof path === 'string' && written.has(path);
}

/**
 * Rescans 500 ms after the last of a run of file-system notices; also on "ostrel:workspace-changed".
 * While the documents are synchronised, notices are held and answered by one rescan once the sync
 * has ended and the notices have settled; a batch that only rewrites files the sync indexed (the ids
 * it writes) asks for nothing more. Answers the removal of the listeners.
 */
export function followWorkspaceChanges(onWorkspaceChanged: (newRoot: string | null) => void): Unlisten {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let heldDuringSync = false;
  const settle = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      if (useDocumentsStore.getState().isSyncing) {
        heldDuringSync = true;
        return;
      }
      void useExplorerScan.getState().rescan();
    }, FS_CHANGES_SETTLE_MS);
  };
  const stopFs = listen('fs:changes', (payload) => {
    const { isSyncing, syncWrites } = useDocumentsStore.getState();
    const changes = Array.isArray(payload) ? payload : null;
    if (!isSyncing && changes !== null && changes.length > 0 && changes.every((change) => isSyncWrite(change, syncWrites))) return;
    settle();
  });
  const stopSync = useDocumentsStore.subscribe((state, previous) => {
    if (!previous.isSyncing || state.isSyncing || !heldDuringSync) return;
    heldDuringSync = false;
    settle();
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
    stopSync();
    window.removeEventListener('ostrel:workspace-changed', onChanged);
  };
}

/** Forgets which roots were unavailable (tests). */
export function resetExplorerScanMemory(): void {
  unavailableBefore = new Set();
}
