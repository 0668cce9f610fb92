// The insert menu's items and their filter, the code block's info string and language suggestions,
// and the text of a table of contents.

import { LANGUAGE_LIST } from '../editor/languages';
import { chartTemplates } from '../charts/api';

export type InsertItemId = 'table' | 'chart' | 'toc' | 'code' | 'image' | 'inline-ai' | 'ostrel';

export interface InsertItem {
  readonly id: InsertItemId;
  readonly label: string;
  readonly icon: string;
  readonly keywords: readonly string[];
}

export const INSERT_ITEMS: readonly InsertItem[] = [
  { id: 'table', label: 'Table', icon: 'table', keywords: ['grid', 'rows', 'columns'] },
  { id: 'chart', label: 'Chart', icon: 'chart', keywords: ['chart', 'diagram', 'mermaid', 'graph', ...chartTemplates.flatMap((template) => [template.label.toLowerCase(), ...template.keywords])] },
  { id: 'toc', label: 'Table of contents', icon: 'clipboard-list', keywords: ['toc', 'contents', 'outline', 'index', 'headings', 'navigation'] },
  { id: 'code', label: 'Code', icon: 'code-inline', keywords: ['code', 'fence', 'snippet', 'sql', 'json', 'bash'] },
  { id: 'image', label: 'Image', icon: 'image', keywords: ['picture', 'photo', 'media', 'url'] },
  { id: 'inline-ai', label: 'Ask AI', icon: 'sparkles', keywords: ['ai', 'write', 'generate', 'prompt'] },
  { id: 'ostrel', label: 'Run Ostrel', icon: 'play', keywords: ['ostrel', 'summarize', 'translate', 'analysis'] },
];

export const NO_MATCH_TEXT = 'No matching insert';

/** The items whose label or one of whose keywords contains the trimmed, lower-cased query. */
export function filterItems(query: string, items: readonly InsertItem[] = INSERT_ITEMS): InsertItem[] {
  const wanted = query.trim().toLowerCase();
  return items.filter((item) => item.label.toLowerCase().includes(wanted) || item.keywords.some((keyword) => keyword.includes(wanted)));
}

/** The active index after a move, wrapping, and pulled back inside a shorter list. */
export function moveActive(index: number, delta: number, length: number): number {
  if (length === 0) return 0;
  return (((Math.min(index, length - 1) + delta) % length) + length) % length;
}

/** A code block's info string: trimmed, lower case, only a-z, 0-9, "+", "#", ".", "_" and "-". */
export function codeInfoString(language: string): string {
  return language.trim().toLowerCase().replace(/[^a-z0-9+#._-]/g, '');
}

export const DEFAULT_LANGUAGES = ['json', 'sql', 'bash', 'yaml', 'javascript', 'typescript', 'python', 'rust', 'html', 'xml'];
const SUGGESTIONS = 8;

let languageNames: string[] | null = null;

function allLanguageNames(): string[] {
  if (languageNames === null) {
    const names = new Set<string>();
    for (const language of LANGUAGE_LIST) {
      names.add(language.name.toLowerCase());
      for (const alias of language.alias) names.add(alias.toLowerCase());
    }
    languageNames = [...names].sort();
  }
  return languageNames;
}

/** Up to 8 languages for the typed text: those starting with it, then those containing it. */
export function languageSuggestions(typed: string, names: readonly string[] = allLanguageNames()): string[] {
  const wanted = typed.trim().toLowerCase();
  if (wanted === '') return DEFAULT_LANGUAGES.slice(0, SUGGESTIONS);
  const starting: string[] = [];
  for (const name of names) {
    if (name.startsWith(wanted)) starting.push(name);
    if (starting.length === SUGGESTIONS) return starting;
  }
  const containing = names.filter((name) => !name.startsWith(wanted) && name.includes(wanted));
  return [...starting, ...containing].slice(0, SUGGESTIONS);
}

export const TOC_DEPTHS = [
  { depth: 1, label: 'Top level only' },
  { depth: 2, label: 'Two levels' },
  { depth: 3, label: 'Three levels' },
] as const;

export interface TocHeading {
  readonly from: number;
  readonly level: number;
  readonly title: string;
  readonly anchor: string;
}

/** The list text of a table of contents at `pos`: the heading holding the position left out; "" when nothing is left. */
export function tableOfContents(headings: readonly TocHeading[], pos: number, depth: number): string {
  const stack: number[] = [];
  const ranked = headings.map((heading) => {
    while (stack.length > 0 && stack[stack.length - 1]! >= heading.level) stack.pop();
    stack.push(heading.level);
    return { heading, rank: stack.length };
  });
  let own = -1;
  headings.forEach((heading, index) => {
    if (heading.from <= pos) own = index;
  });
  const rest = ranked.filter((_, index) => index !== own);
  if (rest.length === 0) return '';
  const base = Math.min(...rest.map((entry) => entry.rank));
  return rest
    .filter((entry) => entry.rank <= base + depth - 1)
    .map(({ heading, rank }) => `${'  '.repeat(rank - base)}- [${heading.title.replace(/\r?\n|\r/g, ' ').replace(/([[\]])/g, '\\$1')}](#${heading.anchor})`)
    .join('\n');
}

export const TOC_STILL_READING = 'Still reading the document. Try the table of contents again in a moment.';
export const TOC_NO_HEADINGS = 'This document has no other headings to list.';
