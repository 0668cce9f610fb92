// The figures of the document in the editor that the status bar shows: the editor writes its word
// count and the caret's line and column here; the rest comes from the application root.

import type { Text } from '@codemirror/state';
import { create } from 'zustand';

export interface DocumentFiguresState {
  wordCount: number;
  cursorLine: number | null;
  cursorColumn: number | null;
  setFigures(figures: { wordCount: number; cursorLine: number; cursorColumn: number }): void;
  clear(): void;
}

export const useDocumentFigures = create<DocumentFiguresState>()((set) => ({
  wordCount: 0,
  cursorLine: null,
  cursorColumn: null,
  setFigures: (figures) => set(figures),
  clear: () => set({ wordCount: 0, cursorLine: null, cursorColumn: null }),
}));

/** The number of words of a text: runs of letters, digits, apostrophes and hyphens. */
export function countWords(text: string): number {
  return text.match(/[\p{L}\p{N}][\p{L}\p{N}'’-]*/gu)?.length ?? 0;
}

// The counts of the editor's text pieces. A text shares its unchanged pieces with the text it was
// edited from, and a word never spans two pieces (they split between lines), so counting a large
// document again after an edit reads only the pieces the edit made.
const pieceWords = new WeakMap<Text, number>();

/** The number of words of an editor's text, as `countWords` counts them in its string. */
export function countTextWords(doc: Text): number {
  const known = pieceWords.get(doc);
  if (known !== undefined) return known;
  const count = doc.children === null ? countWords(doc.toString()) : doc.children.reduce((sum, piece) => sum + countTextWords(piece), 0);
  pieceWords.set(doc, count);
  return count;
}

// One formatter for every count: `toLocaleString` builds a new one on each call, which the status
// bar would pay on every keystroke.
const GROUPED = new Intl.NumberFormat('en-US');

/** "1 word", "1,234 words". */
export const wordsText = (count: number): string => `${GROUPED.format(count)} ${count === 1 ? 'word' : 'words'}`;
