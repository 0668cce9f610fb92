// Searching the picker's icons by keyword. Text is compared lower-cased, without accents and with
// "ł" as "l", so that "Kara umowna", "kara umowna" and "kara umowna " find the same icons.
//
// Each query word scores an icon: 0 when the icon's name starts with it, 1 when a primary word (of
// the name or the aliases) equals it, 2 when one starts with it, 3 when a tag word equals it, 4 when
// one starts with it. An icon that misses a word is dropped; the rest are sorted by their total,
// ties kept in the picker's order.

import { ICON_KEYWORDS, PICKER_ICONS, type PickerIcon } from './iconKeywords';

export function normalizeSearchText(text: string): string {
  return text.toLowerCase().replace(/ł/g, 'l').normalize('NFD').replace(/\p{M}/gu, '').trim();
}

const NON_WORD = /[^\p{L}\p{N}]+/u;

/** The words of `text`, normalised, split at every character that is neither a letter nor a digit. */
export function searchWords(text: string): string[] {
  return normalizeSearchText(text)
    .split(NON_WORD)
    .filter((word) => word !== '');
}

interface IndexedIcon {
  readonly name: PickerIcon;
  readonly normalizedName: string;
  readonly primary: readonly string[];
  readonly tags: readonly string[];
}

const INDEX: readonly IndexedIcon[] = PICKER_ICONS.map((name) => {
  const keywords = ICON_KEYWORDS[name];
  return {
    name,
    normalizedName: normalizeSearchText(name),
    primary: [name, ...keywords.aliases].flatMap(searchWords),
    tags: keywords.tags.flatMap(searchWords),
  };
});

const MISS = Number.POSITIVE_INFINITY;

function scoreWord(icon: IndexedIcon, word: string): number {
  if (icon.normalizedName.startsWith(word)) return 0;
  if (icon.primary.includes(word)) return 1;
  if (icon.primary.some((candidate) => candidate.startsWith(word))) return 2;
  if (icon.tags.includes(word)) return 3;
  if (icon.tags.some((candidate) => candidate.startsWith(word))) return 4;
  return MISS;
}

/** The picker's icons matching `query`, best first; the whole list for a query without words. */
export function searchIcons(query: string): PickerIcon[] {
  const words = searchWords(query);
  if (words.length === 0) return [...PICKER_ICONS];
  const scored: { name: PickerIcon; score: number; order: number }[] = [];
  INDEX.forEach((icon, order) => {
    let score = 0;
    for (const word of words) score += scoreWord(icon, word);
    if (score !== MISS) scored.push({ name: icon.name, score, order });
  });
  scored.sort((a, b) => a.score - b.score || a.order - b.order);
  return scored.map((entry) => entry.name);
}
