// Finding the range of a marker's target in the document's current text. A quoted pattern is tried
// exactly (ignoring case), then in the normalised text (quotes, dashes, spacing), then, where
// allowed, approximately. Offsets are UTF-16 code units of the text.

import type { MarkerTarget, TextRange } from '../types';
import { fuzzyFind } from './fuzzy';
import { createResolutionContext, lowerKeepingOffsets, normalizeText, type ResolutionContext } from './normalize';

export interface ResolveOptions {
  readonly allowFuzzy?: boolean;
  readonly context?: ResolutionContext;
}

/** The starts of every (overlapping) match of `needle` in `haystack`, ascending. */
export function* matchStarts(haystack: string, needle: string): Generator<number> {
  if (needle === '') return;
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + 1)) yield at;
}

/** The `n`-th match (1-based) and whether any match was found at all. */
function nthMatch(haystack: string, needle: string, n: number): { at: number | null; any: boolean } {
  let count = 0;
  for (const at of matchStarts(haystack, needle)) {
    count += 1;
    if (count === n) return { at, any: true };
  }
  return { at: null, any: count > 0 };
}

/** Every place of a pattern without approximation: exact matches when there are any, else normalised ones. */
export function* patternPlaces(text: string, context: ResolutionContext): Generator<TextRange> {
  if (text === '') return;
  const needle = lowerKeepingOffsets(text);
  let exact = false;
  for (const at of matchStarts(context.lower, needle)) {
    exact = true;
    yield { from: at, to: at + needle.length };
  }
  if (exact) return;
  const normalizedNeedle = normalizeText(text).text.trim();
  if (normalizedNeedle === '') return;
  const normalized = context.normalized();
  for (const at of matchStarts(normalized.text, normalizedNeedle)) {
    yield { from: normalized.starts[at] as number, to: normalized.ends[at + normalizedNeedle.length - 1] as number };
  }
}

function resolvePattern(text: string, occurrence: number | undefined, allowFuzzy: boolean, context: ResolutionContext): TextRange | null {
  if (text === '') return null;
  const wanted = Math.max(1, Math.floor(occurrence ?? 1));
  const needle = lowerKeepingOffsets(text);
  const exact = nthMatch(context.lower, needle, wanted);
  if (exact.at !== null) return { from: exact.at, to: exact.at + needle.length };
  if (exact.any) return null;
  const normalizedNeedle = normalizeText(text).text.trim();
  if (normalizedNeedle === '') return null;
  const normalized = context.normalized();
  const loose = nthMatch(normalized.text, normalizedNeedle, wanted);
  if (loose.at !== null) return { from: normalized.starts[loose.at] as number, to: normalized.ends[loose.at + normalizedNeedle.length - 1] as number };
  if (loose.any || !allowFuzzy) return null;
  return fuzzyFind(needle, context.lower);
}

const HEADING_LINE = /^(#{1,6})\s+(.*)$/;

/** The lines of a text with the offset each starts at. */
function linesOf(text: string): { start: number; text: string }[] {
  const lines: { start: number; text: string }[] = [];
  let start = 0;
  for (;;) {
    const end = text.indexOf('\n', start);
    if (end === -1) {
      lines.push({ start, text: text.slice(start) });
      return lines;
    }
    lines.push({ start, text: text.slice(start, end) });
    start = end + 1;
  }
}

const cleanHeading = (title: string) => title.replace(/\s+#+\s*$/, '').trim().toLowerCase();

function resolveHeading(wanted: string, docText: string): TextRange | null {
  const target = wanted.trim().toLowerCase();
  const lines = linesOf(docText);
  for (let index = 0; index < lines.length; index += 1) {
    const line = lines[index] as { start: number; text: string };
    const match = HEADING_LINE.exec(line.text.replace(/\r$/, ''));
    if (match === null) continue;
    const title = (match[2] ?? '').trim().toLowerCase();
    if (title !== target && cleanHeading(title) !== target) continue;
    const level = (match[1] ?? '').length;
    for (let next = index + 1; next < lines.length; next += 1) {
      const other = HEADING_LINE.exec((lines[next] as { text: string }).text);
      if (other !== null && (other[1] ?? '').length <= level) return { from: line.start, to: (lines[next] as { start: number }).start - 1 };
    }
    return { from: line.start, to: docText.length };
  }
  return null;
}

function resolveLines(from: number, to: number, docText: string): TextRange | null {
  if (docText === '') return null;
  const lines = linesOf(docText);
  const first = Math.min(Math.max(1, Math.floor(from)), lines.length);
  const last = Math.min(Math.max(first, Math.floor(to)), lines.length);
  const start = lines[first - 1] as { start: number };
  const end = lines[last - 1] as { start: number; text: string };
  return { from: start.start, to: end.start + end.text.length };
}

/** The range of a target in `docText`, or null. */
export function resolveTarget(target: MarkerTarget, docText: string, options: ResolveOptions = {}): TextRange | null {
  switch (target.type) {
    case 'pattern':
      return resolvePattern(target.text, target.occurrence, options.allowFuzzy ?? true, options.context ?? createResolutionContext(docText));
    case 'heading':
      return resolveHeading(target.text, docText);
    case 'lines':
      return resolveLines(target.from, target.to, docText);
    case 'range':
      return target.from < 0 || target.to > docText.length || target.from >= target.to ? null : { from: target.from, to: target.to };
    case 'document':
      return null;
  }
}

/** 1 plus the number of case-insensitive (overlapping) matches of `text` that start before `position`. */
export function occurrenceAt(text: string, docText: string | ResolutionContext, position: number): number {
  const lower = typeof docText === 'string' ? lowerKeepingOffsets(docText) : docText.lower;
  let count = 1;
  for (const at of matchStarts(lower, lowerKeepingOffsets(text))) {
    if (at >= position) break;
    count += 1;
  }
  return count;
}
