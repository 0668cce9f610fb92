// The document shown in the editor, as the rest of the page reads it: its path and name, its front
// matter as a record, the full text, whether loading finished, and the outline the editor reports.
// The editor hands over its own text object on each keystroke: `content` is read from it into a
// string only when something reads it, so typing in a large document copies nothing; the store's own
// setters keep it unread. A change of the store through a plain partial state reads it then and keeps
// the string.

import { create } from 'zustand';
import { getFileLabel } from '../files/pathHelpers';
import type { HeldText } from './heldText';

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
  /** The text as it was handed over: the same value as long as the text did not change. */
  contentSource: string | HeldText;
  loaded: boolean;
  sections: readonly DocumentSection[];
  error: string | null;
  setDocument(path: string | null, content: string | HeldText, loaded: boolean): void;
  setFrontmatter(path: string, frontmatter: Readonly<Record<string, unknown>>): void;
  setSections(path: string, sections: readonly DocumentSection[]): void;
  setError(path: string, error: string | null): void;
  clear(): void;
}

const fileNameOf = (path: string | null) => {
  const label = getFileLabel(path);
  return label === '' ? 'Untitled' : label;
};

/** The state with `changes` made and every other entry copied as it is, `content` still unread if it was. */
function withChanges(state: CurrentDocumentState, changes: Partial<CurrentDocumentState>): CurrentDocumentState {
  const next = Object.defineProperties({}, Object.getOwnPropertyDescriptors(state)) as CurrentDocumentState;
  return Object.assign(next, changes);
}

/** The state with `content` read from `source` when first wanted; every other entry copied as it is. */
function withContent(state: CurrentDocumentState, changes: Partial<CurrentDocumentState>, source: string | HeldText): CurrentDocumentState {
  const next = withChanges(state, changes);
  let read: string | null = typeof source === 'string' ? source : null;
  Object.defineProperty(next, 'content', { enumerable: true, configurable: true, get: () => (read ??= source.toString()) });
  next.contentSource = source;
  return next;
}

const sameText = (state: CurrentDocumentState, source: string | HeldText) =>
  state.contentSource === source || (typeof source === 'string' && typeof state.contentSource === 'string' && state.content === source);

export const useCurrentDocumentStore = create<CurrentDocumentState>()((set, get) => ({
  filePath: null,
  fileName: 'Untitled',
  frontmatter: {},
  content: '',
  contentSource: '',
  loaded: false,
  sections: [],
  error: null,
  setDocument: (path, content, loaded) => {
    const state = get();
    if (state.filePath === path && sameText(state, content) && state.loaded === loaded) return;
    if (state.filePath !== path) {
      set(withContent(state, { filePath: path, fileName: fileNameOf(path), loaded, sections: [], frontmatter: {}, error: null }, content), true);
    } else {
      set(withContent(state, { loaded }, content), true);
    }
  },
  // The store's own changes keep the text unread: a plain partial state would copy it into a string.
  setFrontmatter: (path, frontmatter) => {
    if (get().filePath === path) set(withChanges(get(), { frontmatter }), true);
  },
  setSections: (path, sections) => {
    if (get().filePath === path) set(withChanges(get(), { sections }), true);
  },
  setError: (path, error) => {
    if (get().filePath === path && get().error !== error) set(withChanges(get(), { error }), true);
  },
  clear: () => set(withContent(get(), { filePath: null, fileName: 'Untitled', frontmatter: {}, loaded: false, sections: [], error: null }, ''), true),
}));
