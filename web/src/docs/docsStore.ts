// The manual for the page: the index, loaded once, and each manual tab's state (its article, the
// one before, its scroll position, the open categories and its search text). The tab states are
// kept in local storage under "ostrel-docs-tabs", without the search texts.

import { create } from 'zustand';
import { searchManual, type ManualIndex, type SearchHit } from './manualIndex';

export const DOCS_TABS_KEY = 'ostrel-docs-tabs';
export const MANUAL_INDEX_URL = 'docs/index.json';

export interface DocsTabState {
  readonly currentArticleId: string | null;
  readonly previousArticleId: string | null;
  readonly scrollTop: number;
  readonly tocExpanded: readonly string[];
  readonly searchQuery: string;
}

export const EMPTY_TAB: DocsTabState = { currentArticleId: null, previousArticleId: null, scrollTop: 0, tocExpanded: [], searchQuery: '' };

interface DocsState {
  index: ManualIndex | null;
  tabs: Readonly<Record<string, DocsTabState>>;
  /** A heading to scroll to when the tab's view first renders. */
  pendingAnchors: Readonly<Record<string, string>>;
  loadIndex(): Promise<ManualIndex>;
  getTabState(tab: string): DocsTabState;
  openArticle(tab: string, id: string): void;
  goBack(tab: string): void;
  setScrollTop(tab: string, scrollTop: number): void;
  setTocExpanded(tab: string, expanded: readonly string[]): void;
  setSearchQuery(tab: string, query: string): void;
  setPendingAnchor(tab: string, anchor: string | null): void;
  search(query: string): SearchHit[];
}

function readTabs(): Record<string, DocsTabState> {
  try {
    const text = globalThis.localStorage?.getItem(DOCS_TABS_KEY);
    const value = text ? (JSON.parse(text) as Record<string, Partial<DocsTabState>>) : {};
    const tabs: Record<string, DocsTabState> = {};
    for (const [tab, state] of Object.entries(value)) {
      tabs[tab] = {
        currentArticleId: typeof state.currentArticleId === 'string' ? state.currentArticleId : null,
        previousArticleId: typeof state.previousArticleId === 'string' ? state.previousArticleId : null,
        scrollTop: typeof state.scrollTop === 'number' ? state.scrollTop : 0,
        tocExpanded: Array.isArray(state.tocExpanded) ? state.tocExpanded.filter((item): item is string => typeof item === 'string') : [],
        searchQuery: '',
      };
    }
    return tabs;
  } catch {
    return {};
  }
}

let loading: Promise<ManualIndex> | null = null;

export async function fetchManualIndex(fetchImpl: typeof fetch = fetch): Promise<ManualIndex> {
  const response = await fetchImpl(MANUAL_INDEX_URL);
  if (!response.ok) throw new Error(`Failed to load docs manifest: ${response.status}`);
  return (await response.json()) as ManualIndex;
}

export const useDocsStore = create<DocsState>()((set, get) => {
  const patch = (tab: string, change: Partial<DocsTabState>) => set({ tabs: { ...get().tabs, [tab]: { ...get().getTabState(tab), ...change } } });
  return {
    index: null,
    tabs: readTabs(),
    pendingAnchors: {},
    loadIndex: () => {
      const loaded = get().index;
      if (loaded !== null) return Promise.resolve(loaded);
      loading ??= fetchManualIndex().then(
        (index) => {
          set({ index });
          return index;
        },
        (error: unknown) => {
          loading = null;
          console.error('[docsStore] Failed to load docs manifest:', error);
          throw error;
        },
      );
      return loading;
    },
    getTabState: (tab) => get().tabs[tab] ?? EMPTY_TAB,
    openArticle: (tab, id) => patch(tab, { previousArticleId: get().getTabState(tab).currentArticleId, currentArticleId: id, scrollTop: 0 }),
    goBack: (tab) => {
      const state = get().getTabState(tab);
      if (state.previousArticleId !== null) patch(tab, { currentArticleId: state.previousArticleId, previousArticleId: null, scrollTop: 0 });
    },
    setScrollTop: (tab, scrollTop) => patch(tab, { scrollTop }),
    setTocExpanded: (tab, expanded) => patch(tab, { tocExpanded: expanded }),
    setSearchQuery: (tab, query) => patch(tab, { searchQuery: query }),
    setPendingAnchor: (tab, anchor) => {
      const next = { ...get().pendingAnchors };
      if (anchor === null) delete next[tab];
      else next[tab] = anchor;
      set({ pendingAnchors: next });
    },
    search: (query) => {
      const index = get().index;
      if (index === null) return [];
      return searchManual(index.searchIndex, query, articleTexts(index));
    },
  };
});

useDocsStore.subscribe((state, previous) => {
  if (state.tabs === previous.tabs) return;
  const stored: Record<string, DocsTabState> = {};
  for (const [tab, value] of Object.entries(state.tabs)) stored[tab] = { ...value, searchQuery: '' };
  try {
    globalThis.localStorage?.setItem(DOCS_TABS_KEY, JSON.stringify(stored));
  } catch (error) {
    console.warn('[docsStore] the manual tabs could not be saved:', error);
  }
});

const textsByIndex = new WeakMap<ManualIndex, Map<string, string>>();

/** The articles' texts by id, for the search, gathered once per loaded index. */
function articleTexts(index: ManualIndex): (id: string) => string | undefined {
  let texts = textsByIndex.get(index);
  if (texts === undefined) {
    texts = new Map(index.categories.flatMap((category) => category.articles.map((article) => [article.id, article.content] as const)));
    textsByIndex.set(index, texts);
  }
  const found = texts;
  return (id) => found.get(id);
}
