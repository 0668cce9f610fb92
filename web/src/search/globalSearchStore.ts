// The state of the workspace search: the mode, the hits of the newest search, its flag, error and
// status. Semantic search needs indexing on; then the stored choice applies, otherwise the mode is
// text. Every search has a number and only the newest one's answer is kept.

import { create } from 'zustand';
import { indexing } from '../ipc/api';
import { readSemanticAnswer, readStoredSemantic, readTextHits, SEARCH_LIMIT, semanticQueryTooShort, storeSemantic, type SearchHit } from './globalSearchRules';

export interface GlobalSearchState {
  /** Semantic mode is on (indexing on and chosen). */
  semantic: boolean;
  indexingEnabled: boolean;
  results: SearchHit[];
  searching: boolean;
  error: string | null;
  /** "ok" for text searches, the command's status for semantic ones; null before or after a failure. */
  status: string | null;
  lastQuery: string;
  search(query: string): Promise<void>;
  /** Only while indexing is on: flips the mode, stores it, clears the hits and runs the last query again. */
  toggleSemantic(): void;
  clear(): void;
  /** Follows the indexing setting: off forces text, on brings back the stored choice unless a query was searched. */
  setIndexingEnabled(enabled: boolean): void;
}

const pageStorage = (): Storage | null => (typeof localStorage === 'undefined' ? null : localStorage);
const messageOf = (error: unknown): string =>
  error instanceof Error && error.message !== '' ? error.message : typeof error === 'string' && error !== '' ? error : 'Search failed';

let sequence = 0;

export const useGlobalSearchStore = create<GlobalSearchState>()((set, get) => ({
  semantic: false,
  indexingEnabled: false,
  results: [],
  searching: false,
  error: null,
  status: null,
  lastQuery: '',
  search: async (query) => {
    const trimmed = query.trim();
    const semantic = get().semantic;
    const number = ++sequence;
    set({ lastQuery: query });
    if (trimmed === '' || (semantic && semanticQueryTooShort(trimmed))) {
      set({ results: [], searching: false, error: null, status: null });
      return;
    }
    set({ searching: true });
    try {
      let hits: SearchHit[];
      let status: string | null;
      if (semantic) {
        ({ hits, status } = readSemanticAnswer(await indexing.searchChunks(trimmed, SEARCH_LIMIT)));
      } else {
        hits = readTextHits(await indexing.searchWorkspaceFiles(trimmed, SEARCH_LIMIT));
        status = 'ok';
      }
      if (number === sequence) set({ results: hits, status, error: null, searching: false });
    } catch (error) {
      if (number === sequence) set({ results: [], status: null, error: messageOf(error), searching: false });
    }
  },
  toggleSemantic: () => {
    const state = get();
    if (!state.indexingEnabled) return;
    const semantic = !state.semantic;
    storeSemantic(pageStorage(), semantic);
    sequence += 1; // an answer still on its way belongs to the other mode
    set({ semantic, results: [], searching: false, error: null, status: null });
    if (state.lastQuery.trim() !== '') void get().search(state.lastQuery);
  },
  clear: () => {
    sequence += 1;
    set({ lastQuery: '', results: [], searching: false, error: null, status: null });
  },
  setIndexingEnabled: (enabled) => {
    const state = get();
    if (enabled === state.indexingEnabled) return;
    if (!enabled) set({ indexingEnabled: false, semantic: false });
    else set({ indexingEnabled: true, semantic: state.lastQuery.trim() === '' ? readStoredSemantic(pageStorage()) : state.semantic });
  },
}));
