// The indexed documents, the selection (the active tab path) with the scroll target waiting for the
// editor, and the synchronisation of the index with the disk.
//
// Selecting a path that is not a tab opens it as one and marks it the most recently active tab.
// Two synchronisations never overlap: a second one while the first runs is skipped. A sync keeps
// several index calls in flight at once and remembers the files it indexed (`syncWrites`), whose id
// writes the Explorer does not rescan for.

import { create } from 'zustand';
import { indexFile, listDocuments, removeFromIndex, syncIndex } from '../ipc/files';
import { commands } from '../ipc/commands';
import { settings, system } from '../ipc/api';
import { errorText } from '../ipc/answer';
import type { IndexedDocumentRow, WorkspaceRoot } from '../ipc/types';
import { findOwningRoot } from '../files/roots';
import { isDocumentPath } from '../files/fileKinds';
import { useOpenFilesStore } from './openFilesStore';
import type { ScrollTarget } from './scrollTargets';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

export interface SyncResult {
  readonly newFiles: readonly string[];
  readonly changedFiles: readonly string[];
  readonly deletedFiles: readonly string[];
}

export interface DocumentsState {
  documents: IndexedDocumentRow[];
  selectedPath: string | null;
  pendingScrollTarget: ScrollTarget | null;
  isLoading: boolean;
  isSyncing: boolean;
  /** The files the last (or running) synchronisation indexed, whose ids it may have written. */
  syncWrites: ReadonlySet<string>;
  error: string | null;
  fetchDocuments(): Promise<void>;
  selectDocument(path: string | null): void;
  selectDocumentAt(path: string, target: ScrollTarget): void;
  clearPendingScrollTarget(): void;
  syncWithFilesystem(): Promise<SyncResult>;
}

/**
 * The index calls kept in flight by a synchronisation. The back end joins the rows of the calls that
 * reach it together into one commit, and the file system commits the ids written into the files
 * together: both grow with the calls in flight (16 took about half the time of 4 for a folder whose
 * notes had no ids yet). Over the bridge a browser still sends at most a few at once.
 */
export const INDEX_CALLS_IN_FLIGHT = 16;

/** Runs `task` for every item, at most `limit` at a time, each started in the items' order. */
export async function inTurns<T>(items: readonly T[], limit: number, task: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const item = items[next] as T;
      next += 1;
      await task(item);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

const EMPTY_SYNC: SyncResult = { newFiles: [], changedFiles: [], deletedFiles: [] };

const pathList = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

function select(path: string | null, target: ScrollTarget | null) {
  if (path !== null) {
    const tabs = useOpenFilesStore.getState();
    if (!tabs.openFiles.includes(path)) tabs.openFile(path);
    tabs.markActive(path);
  }
  return { selectedPath: path, pendingScrollTarget: target };
}

async function indexingEnabled(): Promise<boolean> {
  try {
    return (await settings.getIndexingEnabled()) === true;
  } catch {
    return false;
  }
}

/** The refusal of a file that has no id and is not to be given one: expected of a file no indexing root holds. */
const NOT_IDENTIFIED = 'no frontmatter.id and no document_index entry';

export const useDocumentsStore = create<DocumentsState>()((set, get) => ({
  documents: [],
  selectedPath: null,
  pendingScrollTarget: null,
  isLoading: false,
  isSyncing: false,
  syncWrites: new Set(),
  error: null,
  fetchDocuments: async () => {
    set({ isLoading: true });
    try {
      const documents = await listDocuments();
      set({ documents: Array.isArray(documents) ? documents : [], isLoading: false, error: null });
    } catch (error) {
      set({ isLoading: false, error: errorText(error) });
    }
  },
  selectDocument: (path) => set(select(path, null)),
  selectDocumentAt: (path, target) => set(select(path, target)),
  clearPendingScrollTarget: () => set({ pendingScrollTarget: null }),
  syncWithFilesystem: async () => {
    if (get().isSyncing) {
      console.info('[Sync] Already syncing, skipping');
      return EMPTY_SYNC;
    }
    set({ isSyncing: true });
    try {
      const answer = readAnswer('sync_document_index', await syncIndex(), nullable(shaped<Partial<Record<keyof SyncResult, unknown>>>()));
      const roots = await system.listWorkspaceRoots();
      const rootList: WorkspaceRoot[] = Array.isArray(roots) ? roots : [];
      const result: SyncResult = {
        newFiles: pathList(answer?.newFiles),
        changedFiles: pathList(answer?.changedFiles),
        deletedFiles: pathList(answer?.deletedFiles),
      };
      const touched = [...result.newFiles, ...result.changedFiles];
      // The files whose ids this sync may write: the Explorer does not rescan for their changes.
      set({ syncWrites: new Set(touched) });
      const rootPaths = rootList.map((root) => root.path);
      const indexes = (path: string) => {
        const owner = findOwningRoot(path, rootPaths);
        return rootList.find((root) => root.path === owner)?.indexing === true;
      };
      // A new file is indexed, its id minted when it has none, where its root indexes; a root that
      // does not index leaves its new files out of the index. A changed file is in the index already.
      const calls = [
        ...result.newFiles.filter(indexes).map((path) => ({ path, mint: true, kind: 'new' })),
        ...result.changedFiles.map((path) => ({ path, mint: false, kind: 'changed' })),
      ].filter(({ path }) => isDocumentPath(path));
      // Several calls in flight, started in order: the back end works on the next files while the
      // answer of the last one travels back, instead of waiting for the page between files.
      await inTurns(calls, INDEX_CALLS_IN_FLIGHT, ({ path, mint, kind }) =>
        indexFile(path, mint).then(
          () => undefined,
          (error: unknown) => {
            // A file whose row went meanwhile is not identified; anything else is a fault to look at.
            if (errorText(error).includes(NOT_IDENTIFIED)) console.info(`[Sync] Skipping ${kind} file ${path}: not identified`);
            else console.warn(`[Sync] Skipping ${kind} file ${path}:`, error);
          },
        ),
      );
      if (touched.length > 0 && (await indexingEnabled())) {
        for (const path of touched) void commands.notify_document_saved({ filePath: path }).catch(() => undefined);
      }
      for (const path of result.deletedFiles) {
        await removeFromIndex(path).catch((error: unknown) => console.warn(`Failed to remove ${path} from index:`, error));
      }
      await get().fetchDocuments();
      return result;
    } finally {
      set({ isSyncing: false });
    }
  },
}));
