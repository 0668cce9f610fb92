// The small calculations of the editor component: zoom, reading progress, the scroll percentage,
// appended text and the block-insertion rule.

import { clampFontSize, MAX_FONT_SIZE, MIN_FONT_SIZE } from './settings/editorSettings';

export const ZOOM_STEP = 2;

/** The zoom offset after a zoom key ("=", "+", "-", "0"), keeping the size within 10..32; null for another key. */
export function zoomOffsetAfter(key: string, baseSize: number, offset: number): number | null {
  switch (key) {
    case '=':
    case '+':
      return Math.min(offset + ZOOM_STEP, MAX_FONT_SIZE - baseSize);
    case '-':
      return Math.max(offset - ZOOM_STEP, MIN_FONT_SIZE - baseSize);
    case '0':
      return 0;
    default:
      return null;
  }
}

/** The zoom the host shows: the size as a percentage of the base size. */
export function zoomPercent(baseSize: number, offset: number): number {
  return Math.round((clampFontSize(baseSize + offset) / baseSize) * 100);
}

/** How far the reader is, in percent (1..100); null when the document is too short to need it. */
export function readingProgress(scrollTop: number, clientHeight: number, scrollHeight: number): number | null {
  if (clientHeight <= 0 || scrollHeight <= 0 || scrollHeight < 4 * clientHeight) return null;
  return Math.min(100, Math.max(1, Math.round(((scrollTop + clientHeight) / scrollHeight) * 100)));
}

/** The scroll position in percent; 0 when the content fits. */
export function scrollPercentage(scrollTop: number, clientHeight: number, scrollHeight: number): number {
  const range = scrollHeight - clientHeight;
  return range <= 0 ? 0 : Math.round((scrollTop / range) * 100);
}

/** The text appendContent inserts at the end of `doc`. */
export function appendedText(doc: string, text: string): string {
  if (doc !== '' && !doc.endsWith('\n')) return `\n\n${text}`;
  return `\n${text}`;
}

export interface BlockInsertion {
  readonly insert: string;
  /** The caret after the insertion, relative to the insertion position. */
  readonly caret: number;
}

/**
 * Text inserted at `pos` as a block: a blank line before it unless the text before the position on
 * its line is blank and the line above is blank or absent (then nothing, or one line break when the
 * line above is not blank); likewise after it.
 */
export function blockInsertion(doc: string, pos: number, text: string): BlockInsertion {
  const lineStart = doc.lastIndexOf('\n', pos - 1) + 1;
  const nextBreak = doc.indexOf('\n', pos);
  const lineEnd = nextBreak === -1 ? doc.length : nextBreak;
  const beforeOnLine = doc.slice(lineStart, pos);
  const afterOnLine = doc.slice(pos, lineEnd);
  const lineAbove = lineStart === 0 ? null : doc.slice(doc.lastIndexOf('\n', lineStart - 2) + 1, lineStart - 1);
  const lineBelow = nextBreak === -1 ? null : doc.slice(nextBreak + 1, doc.indexOf('\n', nextBreak + 1) === -1 ? doc.length : doc.indexOf('\n', nextBreak + 1));
  let before: string;
  if (beforeOnLine.trim() !== '') before = '\n\n';
  else if (lineAbove === null || lineAbove.trim() === '') before = '';
  else before = '\n';
  let after: string;
  if (afterOnLine.trim() !== '') after = '\n\n';
  else if (lineBelow === null || lineBelow.trim() === '') after = '';
  else after = '\n';
  return { insert: `${before}${text}${after}`, caret: before.length + text.length };
}
