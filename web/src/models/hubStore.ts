// The hub browser's state for the page's life: the view (library or browse) and how browse was
// entered, the query, sort and type filter, the results with their paging cursor, the open
// repository with its files and header previews, and the search cache. The cache is never cleared:
// retyping a query, or coming back to the section, is answered from it without asking the hub.
// Answers that arrive after the user moved on are cached but not shown; repository and preview
// answers for a repository that was closed are dropped.

import { create } from 'zustand';
import { errorText } from '../ipc/answer';
import { commands } from '../ipc/commands';
import { readPreview, readRepoFiles, readSearchPage, type FilePreview, type HubModel, type RepoFiles } from './hubRecords';
import { searchCacheKey, type HubSort, type ModelRole } from './modelsRules';

export const SEARCH_DELAY_MS = 300;

export type PreviewEntry = { readonly loading: true } | { readonly loading: false; readonly data: FilePreview } | { readonly loading: false; readonly error: string };

interface CachedPage {
  readonly models: readonly HubModel[];
  readonly nextCursor: string | null;
}

export interface HubState {
  view: 'library' | 'browse';
  browseEntry: 'query' | 'explicit' | null;
  query: string;
  sort: HubSort;
  typeFilter: ModelRole;
  results: readonly HubModel[];
  nextCursor: string | null;
  isSearching: boolean;
  searchError: string | null;
  hasSearched: boolean;
  selectedRepo: string | null;
  repoFiles: RepoFiles | null;
  isLoadingRepo: boolean;
  repoError: string | null;
  previews: Readonly<Record<string, PreviewEntry>>;
  cache: Readonly<Record<string, CachedPage>>;
  /** The search field's text changed. */
  setQuery(text: string): void;
  /** Escape in the search field: leaves a browse view that typing opened. */
  escapeQuery(): void;
  /** The Browse button. */
  enterBrowse(): void;
  /** "← Library". */
  leaveBrowse(): void;
  setSort(sort: HubSort): void;
  setTypeFilter(type: ModelRole): void;
  search(): Promise<void>;
  loadMore(): Promise<void>;
  openRepo(repo: string): Promise<void>;
  closeRepo(): void;
  /** Reads a file's header once; later calls keep the first answer. */
  preview(file: string, sizeBytes: number): Promise<void>;
}

const BROWSE_CLEARED = {
  results: [] as readonly HubModel[],
  nextCursor: null,
  isSearching: false,
  searchError: null,
  hasSearched: false,
  selectedRepo: null,
  repoFiles: null,
  isLoadingRepo: false,
  repoError: null,
  previews: {},
};

export const useHubStore = create<HubState>()((set, get) => {
  /** The view still shows the answer of a search under `key`. */
  const stillWanted = (key: string) => get().view === 'browse' && searchCacheKey(get().sort, get().query) === key;

  return {
    view: 'library',
    browseEntry: null,
    query: '',
    sort: 'downloads',
    typeFilter: 'chat',
    ...BROWSE_CLEARED,
    cache: {},

    setQuery: (text) => {
      const state = get();
      if (state.view === 'library' && text.trim() !== '') set({ query: text, nextCursor: null, view: 'browse', browseEntry: 'query' });
      else if (state.view === 'browse' && state.browseEntry === 'query' && text.trim() === '') set({ ...BROWSE_CLEARED, query: '', view: 'library', browseEntry: null });
      else set({ query: text, nextCursor: null });
    },

    escapeQuery: () => {
      if (get().view === 'browse' && get().browseEntry === 'query') get().leaveBrowse();
    },

    enterBrowse: () => {
      const state = get();
      const alreadyThere = state.view === 'browse' && state.browseEntry === 'explicit' && state.query === '' && state.sort === 'downloads';
      if (!alreadyThere) set({ ...BROWSE_CLEARED, view: 'browse', browseEntry: 'explicit', query: '', sort: 'downloads' });
    },

    leaveBrowse: () => set({ ...BROWSE_CLEARED, view: 'library', browseEntry: null, query: '' }),

    setSort: (sort) => set({ sort, nextCursor: null }),
    setTypeFilter: (typeFilter) => set({ typeFilter }),

    search: async () => {
      const { sort, query } = get();
      const key = searchCacheKey(sort, query);
      const cached = get().cache[key];
      if (cached !== undefined) {
        set({ results: cached.models, nextCursor: cached.nextCursor, isSearching: false, searchError: null, hasSearched: true });
        return;
      }
      set({ isSearching: true, searchError: null });
      try {
        const page = readSearchPage(await commands.hf_search_models({ query: query.trim(), sort }));
        set((state) => ({ cache: { ...state.cache, [key]: page } }));
        if (stillWanted(key)) set({ results: page.models, nextCursor: page.nextCursor, isSearching: false, hasSearched: true });
      } catch (error) {
        if (stillWanted(key)) set({ isSearching: false, searchError: errorText(error), hasSearched: true });
      }
    },

    loadMore: async () => {
      const { sort, query, nextCursor, isSearching } = get();
      if (nextCursor === null || isSearching) return;
      const key = searchCacheKey(sort, query);
      set({ isSearching: true, searchError: null });
      try {
        const page = readSearchPage(await commands.hf_search_models({ query: query.trim(), sort, cursor: nextCursor }));
        if (!stillWanted(key)) return;
        const models = [...get().results, ...page.models];
        set((state) => ({ results: models, nextCursor: page.nextCursor, isSearching: false, cache: { ...state.cache, [key]: { models, nextCursor: page.nextCursor } } }));
      } catch (error) {
        if (stillWanted(key)) set({ isSearching: false, searchError: errorText(error) });
      }
    },

    openRepo: async (repo) => {
      set({ selectedRepo: repo, repoFiles: null, isLoadingRepo: true, repoError: null, previews: {} });
      try {
        const files = readRepoFiles(await commands.hf_repo_files({ repo }), repo);
        if (get().selectedRepo === repo) set({ repoFiles: files, isLoadingRepo: false });
      } catch (error) {
        if (get().selectedRepo === repo) set({ isLoadingRepo: false, repoError: errorText(error) });
      }
    },

    closeRepo: () => set({ selectedRepo: null, repoFiles: null, isLoadingRepo: false, repoError: null, previews: {} }),

    preview: async (file, sizeBytes) => {
      const repo = get().selectedRepo;
      if (repo === null || get().previews[file] !== undefined) return;
      const put = (entry: PreviewEntry) => {
        if (get().selectedRepo === repo) set((state) => ({ previews: { ...state.previews, [file]: entry } }));
      };
      put({ loading: true });
      try {
        put({ loading: false, data: readPreview(await commands.hf_preview_file({ repo, file, sizeBytes })) });
      } catch (error) {
        put({ loading: false, error: errorText(error) });
      }
    },
  };
});
