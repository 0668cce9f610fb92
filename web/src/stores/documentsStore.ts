// The indexed documents and the selection (the active tab path).

import { create } from 'zustand';
import { listDocuments } from '../ipc/files';
import { errorText } from '../ipc/answer';
import type { IndexedDocumentRow } from '../ipc/types';

export interface DocumentsState {
  documents: IndexedDocumentRow[];
  selectedPath: string | null;
  isLoading: boolean;
  error: string | null;
  fetchDocuments(): Promise<void>;
  selectDocument(path: string | null): void;
}

export const useDocumentsStore = create<DocumentsState>()((set) => ({
  documents: [],
  selectedPath: null,
  isLoading: false,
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
  selectDocument: (path) => set({ selectedPath: path }),
}));
