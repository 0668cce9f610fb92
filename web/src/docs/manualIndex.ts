// The manual's index as the page loads it from "/docs/index.json", and the searches on it.

import { MANUAL_ROOT } from '../files/pathHelpers';

export interface ManualArticle {
  readonly id: string;
  readonly title: string;
  readonly order: number;
  readonly tags: readonly string[];
  readonly description: string;
  readonly related: readonly string[];
  readonly content: string;
}

export interface ManualCategory {
  readonly id: string;
  readonly title: string;
  readonly order: number;
  readonly articles: readonly ManualArticle[];
}

export interface SearchEntry {
  readonly id: string;
  readonly title: string;
  readonly tags: readonly string[];
  readonly headings: readonly string[];
  readonly description: string;
}

export interface ManualIndex {
  readonly version: string;
  readonly locale: string;
  readonly generatedAt: string;
  readonly categories: readonly ManualCategory[];
  readonly searchIndex: readonly SearchEntry[];
}

export interface SearchHit {
  readonly entry: SearchEntry;
  readonly score: number;
}

type Contains = (text: string) => boolean;

/** The score of one entry for a test of containment: title 10, tag 7, description 5, heading 3, text 1. */
function scoreOf(entry: SearchEntry, text: string, has: Contains): number {
  return (has(entry.title) ? 10 : 0) + (entry.tags.some(has) ? 7 : 0) + (has(entry.description) ? 5 : 0) + (entry.headings.some(has) ? 3 : 0) + (has(text) ? 1 : 0);
}

/**
 * Entries matching `query` by score (title 10, tag 7, description 5, heading 3, and 1 for the words
 * of the article's text, from `textOf`), best first; equal scores keep the index's order. An entry
 * that holds the query as one phrase scores by it; otherwise, for a query of several words, an entry
 * that holds every word somewhere scores the sum of the words' scores, so "export pdf" finds the
 * article that speaks of an export and of a PDF apart.
 */
export function searchManual(entries: readonly SearchEntry[], query: string, textOf: (id: string) => string | undefined = () => undefined): SearchHit[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === '') return [];
  const words = wanted.split(/\s+/);
  const containing = (part: string): Contains => (text) => text.toLowerCase().includes(part);
  return entries
    .map((entry) => {
      const text = textOf(entry.id) ?? '';
      const phrase = scoreOf(entry, text, containing(wanted));
      if (phrase > 0 || words.length < 2) return { entry, score: phrase };
      const perWord = words.map((word) => scoreOf(entry, text, containing(word)));
      return { entry, score: perWord.every((score) => score > 0) ? perWord.reduce((sum, score) => sum + score, 0) : 0 };
    })
    .filter((hit) => hit.score > 0)
    .sort((a, b) => b.score - a.score);
}

export function findArticle(index: ManualIndex, id: string): { article: ManualArticle; category: ManualCategory } | null {
  for (const category of index.categories) {
    const article = category.articles.find((item) => item.id === id);
    if (article !== undefined) return { article, category };
  }
  return null;
}

/** The article a tab shows: its current one, else the one its path names, else the first. */
export function articleForTab(index: ManualIndex, path: string, currentArticleId: string | null): string | null {
  if (currentArticleId !== null) return currentArticleId;
  const id = path.startsWith(MANUAL_ROOT) ? path.slice(MANUAL_ROOT.length).split('#')[0]! : '';
  if (id !== '' && findArticle(index, id) !== null) return id;
  return index.categories[0]?.articles[0]?.id ?? null;
}

export type ManualLink = { readonly kind: 'anchor'; readonly anchor: string } | { readonly kind: 'article'; readonly id: string; readonly anchor: string | null } | { readonly kind: 'web' };

/** What a link in an article does: a heading here, another article (at a heading), or the web. */
export function manualLinkKind(target: string): ManualLink {
  if (target.startsWith('http')) return { kind: 'web' };
  if (target.startsWith('#')) return { kind: 'anchor', anchor: target.slice(1) };
  const bar = target.indexOf('#');
  if (bar < 0) return { kind: 'article', id: target, anchor: null };
  const anchor = target.slice(bar + 1);
  return { kind: 'article', id: target.slice(0, bar), anchor: anchor === '' ? null : anchor };
}
