// The indexed documents, the selection (the active tab path) with the scroll target waiting for the
// editor, and the synchronisation of the index with the disk.
//
// Selecting a path that is not a tab opens it as one and marks it the most recently active tab.
// Two synchronisations never overlap: a second one while the first runs is skipped.

import { create } from 'zustand';
import { indexFile, listDocuments, removeFromIndex, syncIndex } from '../ipc/files';
import { commands } from '../ipc/commands';
import { settings, system } from '../ipc/api';
import { errorText } from '../ipc/answer';
import type { IndexedDocumentRow, WorkspaceRoot } from '../ipc/types';
import { findOwningRoot } from '../files/roots';
import { useOpenFilesStore } from '../documents/openFilesStore';
import type { ScrollTarget } from '../documents/scrollTargets';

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
  error: string | null;
  fetchDocuments(): Promise<void>;
  selectDocument(path: string | null): void;
  selectDocumentAt(path: string, target: ScrollTarget): void;
  clearPendingScrollTarget(): void;
  syncWithFilesystem(): Promise<SyncResult>;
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

export const useDocumentsStore = create<DocumentsState>()((set, get) => ({
  documents: [],
  selectedPath: null,
  pendingScrollTarget: null,
  isLoading: false,
  isSyncing: false,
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
      const answer = (await syncIndex()) as Partial<Record<keyof SyncResult, unknown>> | null;
      const roots = await system.listWorkspaceRoots();
      const rootList: WorkspaceRoot[] = Array.isArray(roots) ? roots : [];
      const result: SyncResult = {
        newFiles: pathList(answer?.newFiles),
        changedFiles: pathList(answer?.changedFiles),
        deletedFiles: pathList(answer?.deletedFiles),
      };
      for (const path of result.newFiles) {
        const owner = findOwningRoot(path, rootList.map((root) => root.path));
        const mint = rootList.find((root) => root.path === owner)?.indexing === true;
        await indexFile(path, mint).catch((error: unknown) => console.warn(`[Sync] Skipping new file ${path}:`, error));
      }
      for (const path of result.changedFiles) {
        await indexFile(path, false).catch((error: unknown) => console.warn(`[Sync] Skipping changed file ${path}:`, error));
      }
      const touched = [...result.newFiles, ...result.changedFiles];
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
