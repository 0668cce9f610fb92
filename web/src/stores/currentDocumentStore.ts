// The document shown in the editor, as the rest of the page reads it: its path and name, its front
// matter as a record, the full text, whether loading finished, and the outline the editor reports.

import { create } from 'zustand';
import { getFileLabel } from '../files/pathHelpers';

export interface DocumentSection {
  /** The heading's anchor. */
  readonly number: string;
  readonly level: number;
  readonly title: string;
  readonly from: number;
  /** The start of the next heading of the same or a higher level, else the text length. */
  readonly end: number;
}

interface CurrentDocumentState {
  filePath: string | null;
  fileName: string;
  frontmatter: Readonly<Record<string, unknown>>;
  content: string;
  loaded: boolean;
  sections: readonly DocumentSection[];
  error: string | null;
  setDocument(path: string | null, content: string, loaded: boolean): void;
  setFrontmatter(path: string, frontmatter: Readonly<Record<string, unknown>>): void;
  setSections(path: string, sections: readonly DocumentSection[]): void;
  setError(path: string, error: string | null): void;
  clear(): void;
}

const fileNameOf = (path: string | null) => {
  const label = getFileLabel(path);
  return label === '' ? 'Untitled' : label;
};

export const useCurrentDocumentStore = create<CurrentDocumentState>()((set, get) => ({
  filePath: null,
  fileName: 'Untitled',
  frontmatter: {},
  content: '',
  loaded: false,
  sections: [],
  error: null,
  setDocument: (path, content, loaded) => {
    const state = get();
    if (state.filePath === path && state.content === content && state.loaded === loaded) return;
    if (state.filePath !== path) {
      set({ filePath: path, fileName: fileNameOf(path), content, loaded, sections: [], frontmatter: {}, error: null });
    } else {
      set({ content, loaded });
    }
  },
  setFrontmatter: (path, frontmatter) => {
    if (get().filePath === path) set({ frontmatter });
  },
  setSections: (path, sections) => {
    if (get().filePath === path) set({ sections });
  },
  setError: (path, error) => {
    if (get().filePath === path) set({ error });
  },
  clear: () => set({ filePath: null, fileName: 'Untitled', frontmatter: {}, content: '', loaded: false, sections: [], error: null }),
}));
