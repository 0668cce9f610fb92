// Finding a loosely quoted text: the place whose edit distance to the quote is smallest, within one
// edit in ten. Candidate places come from pieces of the quote that occur unchanged (a match with at
// most d edits keeps one of d + 1 pieces intact), and each distance is computed only in the band of
// width 2d + 1 around the diagonal, giving up as soon as a whole row exceeds the bound.

import type { TextRange } from '../types';

const MAX_CANDIDATES = 4096;
const BRUTE_FORCE_BELOW = 12;

/** The allowed distance for a quote of `length` code units. */
export function allowedDistance(length: number): number {
  return Math.max(1, Math.floor(length * 0.1));
}

/**
 * The Levenshtein distance between `needle` and the same-length slice of `haystack` at `start`, or
 * `bound + 1` when it exceeds `bound`. `rows` are two work arrays of `needle.length + 1` cells.
 */
export function boundedDistance(needle: string, haystack: string, start: number, bound: number, rows: [Int32Array, Int32Array]): number {
  const length = needle.length;
  const over = bound + 1;
  let previous = rows[0];
  let current = rows[1];
  for (let column = 0; column <= length; column += 1) previous[column] = column <= bound ? column : over;
  for (let row = 1; row <= length; row += 1) {
    const low = Math.max(1, row - bound);
    const high = Math.min(length, row + bound);
    current[low - 1] = low === 1 ? Math.min(row, over) : over;
    let rowMin = current[low - 1] as number;
    const code = needle.charCodeAt(row - 1);
    for (let column = low; column <= high; column += 1) {
      let value = (previous[column - 1] as number) + (code === haystack.charCodeAt(start + column - 1) ? 0 : 1);
      const deletion = (previous[column] as number) + 1;
      if (deletion < value) value = deletion;
      const insertion = (current[column - 1] as number) + 1;
      if (insertion < value) value = insertion;
      if (value > over) value = over;
      current[column] = value;
      if (value < rowMin) rowMin = value;
    }
    if (high < length) current[high + 1] = over;
    if (rowMin > bound) return over;
    const swap = previous;
    previous = current;
    current = swap;
  }
  return Math.min(previous[length] as number, over);
}

/** The candidate starts proposed by the unchanged pieces of the needle, ascending. */
function candidateStarts(needle: string, haystack: string, distance: number): number[] {
  const length = needle.length;
  const lastStart = haystack.length - length;
  const pieces = distance + 1;
  const base = Math.floor(length / pieces);
  const longer = length % pieces;
  const starts = new Set<number>();
  let offset = 0;
  collect: for (let piece = 0; piece < pieces; piece += 1) {
    const size = base + (piece < longer ? 1 : 0);
    const text = needle.slice(offset, offset + size);
    for (let match = haystack.indexOf(text); match !== -1; match = haystack.indexOf(text, match + 1)) {
      const centre = match - offset;
      for (let start = Math.max(0, centre - distance); start <= Math.min(lastStart, centre + distance); start += 1) {
        starts.add(start);
        if (starts.size > MAX_CANDIDATES) break collect;
      }
    }
    offset += size;
  }
  return [...starts].sort((a, b) => a - b);
}

/** The best approximate place of `needle` (lower case) in `haystack` (lower case), or null. */
export function fuzzyFind(needle: string, haystack: string): TextRange | null {
  const length = needle.length;
  if (length === 0 || haystack.length < length) return null;
  const distance = allowedDistance(length);
  const rows: [Int32Array, Int32Array] = [new Int32Array(length + 1), new Int32Array(length + 1)];
  const lastStart = haystack.length - length;
  let best = -1;
  let bestDistance = distance + 1;
  const consider = (start: number): boolean => {
    // Only a strictly smaller distance can replace the first best, so the bound tightens as it goes.
    const found = boundedDistance(needle, haystack, start, bestDistance - 1, rows);
    if (found < bestDistance) {
      best = start;
      bestDistance = found;
    }
    return bestDistance === 0;
  };
  if (length < BRUTE_FORCE_BELOW) {
    for (let start = 0; start <= lastStart; start += 1) if (consider(start)) break;
  } else {
    for (const start of candidateStarts(needle, haystack, distance)) if (consider(start)) break;
  }
  return best === -1 ? null : { from: best, to: best + length };
}
