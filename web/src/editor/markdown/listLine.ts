// The list lines of a Markdown text and the arithmetic of their markers: parsing a line, the kind
// and format of a marker, the run of siblings a line belongs to, and the markers that follow.
// Everything here works on plain lines, so the editor's commands and the tests share it.

import { fromRoman, toRoman } from './romanNumerals';

export interface ListLine {
  /** The indentation as written. */
  readonly indentText: string;
  /** The number of indentation characters. */
  readonly indent: number;
  /** The marker with its "." for ordered ones. */
  readonly marker: string;
  /** The task box without its trailing whitespace ("[ ]", "[x]"), or "". */
  readonly suffix: string;
  readonly content: string;
  /** indent + marker + one whitespace character + the box with its whitespace. */
  readonly prefixLength: number;
}

export type MarkerKind = 'bullet' | 'number' | 'letter';
export type ListFormat = 'unordered' | 'numeric' | 'alpha' | 'alpha-upper' | 'roman' | 'roman-upper';

/** The lines of a text, numbered from 0. */
export interface LineSource {
  readonly count: number;
  text(index: number): string;
}

export function linesOf(text: string): LineSource {
  const lines = text.split('\n');
  return { count: lines.length, text: (index) => lines[index] ?? '' };
}

const LIST_LINE = /^([ \t]*)([-*+]|\d+\.|[A-Za-z]\.|[ivxlcdm]+\.|[IVXLCDM]+\.)(\s)(\[[ xX]\]\s)?(.*)$/;
const TASK_LINE = /^([ \t]*)(\[[ xX]\])(\s)(.*)$/;
const MAX_LIST_ROMAN = 99;

/** The list line `text` is, or null. */
export function parseListLine(text: string): ListLine | null {
  const match = LIST_LINE.exec(text);
  if (match === null) return null;
  const [, indentText = '', marker = '', , box = '', content = ''] = match;
  const name = marker.slice(0, -1);
  if (marker.endsWith('.') && name.length > 1 && !/^\d+$/.test(name)) {
    const value = fromRoman(name);
    if (value === null || value > MAX_LIST_ROMAN) return null;
  }
  return {
    indentText,
    indent: indentText.length,
    marker,
    suffix: box === '' ? '' : box.slice(0, 3),
    content,
    prefixLength: indentText.length + marker.length + 1 + box.length,
  };
}

export interface TaskLine {
  readonly indentText: string;
  readonly box: string;
  readonly text: string;
  /** Indentation, box and its whitespace. */
  readonly prefixLength: number;
}

/** A line that is no list line but starts with a task box, or null. */
export function parseStandaloneTaskLine(text: string): TaskLine | null {
  if (parseListLine(text) !== null) return null;
  const match = TASK_LINE.exec(text);
  if (match === null) return null;
  const [, indentText = '', box = '', , rest = ''] = match;
  return { indentText, box, text: rest, prefixLength: indentText.length + box.length + 1 };
}

export function markerKind(marker: string): MarkerKind {
  if (marker === '-' || marker === '*' || marker === '+') return 'bullet';
  if (/^\d+\.$/.test(marker)) return 'number';
  return 'letter';
}

const markerName = (marker: string) => (marker.endsWith('.') ? marker.slice(0, -1) : marker);
const isUpper = (text: string) => text === text.toUpperCase() && text !== text.toLowerCase();

/** Whether a letter marker is a roman numeral (of any length). */
function romanValue(marker: string): number | null {
  return markerKind(marker) === 'letter' ? fromRoman(markerName(marker)) : null;
}

/** The format of a run of markers (in document order). */
export function formatOfRun(markers: readonly string[]): ListFormat | null {
  const first = markers.find((marker) => marker !== '');
  if (first === undefined) return null;
  const kind = markerKind(first);
  if (kind === 'bullet') return 'unordered';
  if (kind === 'number') return 'numeric';
  const longRoman = markers.find((marker) => markerName(marker).length > 1 && romanValue(marker) !== null);
  if (longRoman !== undefined) return isUpper(markerName(longRoman)) ? 'roman-upper' : 'roman';
  const name = markerName(first);
  if (/^[ivx]$/i.test(name)) return isUpper(name) ? 'roman-upper' : 'roman';
  return isUpper(name) ? 'alpha-upper' : 'alpha';
}

/** Whether `before` can be the marker right before `after` in one list. */
export function isPredecessor(before: string, after: string): boolean {
  const kind = markerKind(before);
  if (kind !== markerKind(after)) return false;
  if (kind === 'bullet') return true;
  const a = markerName(before);
  const b = markerName(after);
  if (kind === 'number') return Number(a) + 1 === Number(b);
  if (a.length === 1 && b.length === 1 && isUpper(a) === isUpper(b) && a.charCodeAt(0) + 1 === b.charCodeAt(0)) return true;
  const va = fromRoman(a);
  const vb = fromRoman(b);
  return va !== null && vb !== null && isUpper(a) === isUpper(b) && va + 1 === vb;
}

const isBlank = (text: string) => text.trim() === '';

/**
 * The markers of the items before line `index` at its indentation that belong to its list, in
 * document order, ending with the line's own; empty when the line is no list line.
 */
export function siblingRun(lines: LineSource, index: number): string[] {
  const own = parseListLine(lines.text(index));
  if (own === null) return [];
  const run = [own.marker];
  let following = own.marker;
  let gap = false;
  for (let row = index - 1; row >= 0; row -= 1) {
    const text = lines.text(row);
    if (isBlank(text)) {
      gap = true;
      continue;
    }
    const line = parseListLine(text);
    if (line === null || line.indent < own.indent) break;
    if (line.indent > own.indent) continue;
    if (markerKind(line.marker) !== markerKind(own.marker)) break;
    if (gap && !isPredecessor(line.marker, following)) break;
    run.unshift(line.marker);
    following = line.marker;
    gap = false;
  }
  return run;
}

/** The marker after the last one of a run in the run's format. */
export function nextMarker(last: string, format: ListFormat | null): string {
  const name = markerName(last);
  switch (format) {
    case 'numeric':
      return /^\d+$/.test(name) ? `${Number(name) + 1}.` : last;
    case 'roman':
    case 'roman-upper': {
      const value = fromRoman(name);
      const next = value === null ? null : toRoman(value + 1);
      if (next === null) return last;
      return `${format === 'roman-upper' ? next.toUpperCase() : next}.`;
    }
    case 'alpha':
    case 'alpha-upper': {
      if (name.length !== 1) return last;
      const code = name.charCodeAt(0);
      if (name === 'z') return 'a.';
      if (name === 'Z') return 'A.';
      return `${String.fromCharCode(code + 1)}.`;
    }
    case 'unordered':
      return last;
    default:
      return last;
  }
}

export function firstMarkerOf(format: ListFormat): string {
  switch (format) {
    case 'unordered':
      return '-';
    case 'numeric':
      return '1.';
    case 'alpha':
      return 'a.';
    case 'alpha-upper':
      return 'A.';
    case 'roman':
      return 'i.';
    case 'roman-upper':
      return 'I.';
  }
}

/** The format of the run that line `index` belongs to. */
export function formatAt(lines: LineSource, index: number): ListFormat | null {
  return formatOfRun(siblingRun(lines, index));
}

/**
 * The format of the list lines indented exactly 2 × `level` characters near line `index` in the same
 * list: the nearest such line above, else below, stopping at a line that is no list line or is
 * indented less.
 */
export function formatAtLevel(lines: LineSource, index: number, level: number): ListFormat | null {
  const target = level * 2;
  for (const step of [-1, 1]) {
    for (let row = index + step; row >= 0 && row < lines.count; row += step) {
      const line = parseListLine(lines.text(row));
      if (line === null || line.indent < target) break;
      if (line.indent === target) return formatAt(lines, row);
    }
  }
  return null;
}

/** The format that follows `format` when a line is nested one level deeper with no neighbour to copy. */
export function nestedFormatAfter(format: ListFormat | null): ListFormat {
  switch (format) {
    case 'numeric':
      return 'alpha';
    case 'alpha':
      return 'roman';
    case 'roman':
      return 'alpha-upper';
    case 'alpha-upper':
      return 'numeric';
    case 'roman-upper':
      return 'numeric';
    default:
      return 'alpha';
  }
}

export const NUMBERING_CYCLE = ['-', '1.', 'a.', 'i.', 'A.'] as const;
export type NumberingStyle = (typeof NUMBERING_CYCLE)[number];

/** The style of a format in the numbering cycle (both roman formats count as "i."). */
export function numberingStyleOf(format: ListFormat | null): NumberingStyle {
  switch (format) {
    case 'numeric':
      return '1.';
    case 'alpha':
      return 'a.';
    case 'alpha-upper':
      return 'A.';
    case 'roman':
    case 'roman-upper':
      return 'i.';
    default:
      return '-';
  }
}

export function nextNumberingStyle(style: NumberingStyle): NumberingStyle {
  return NUMBERING_CYCLE[(NUMBERING_CYCLE.indexOf(style) + 1) % NUMBERING_CYCLE.length] ?? '-';
}

/** The marker of the item at position `k` (from 0) in a style. */
export function markerForStyle(style: NumberingStyle, k: number): string {
  switch (style) {
    case '-':
      return '-';
    case '1.':
      return `${k + 1}.`;
    case 'a.':
      return `${String.fromCharCode(97 + (k % 26))}.`;
    case 'i.':
      return `${toRoman(k + 1) ?? String(k + 1)}.`;
    case 'A.':
      return `${String.fromCharCode(65 + (k % 26))}.`;
  }
}

/** The rows of the list lines at the indentation of line `index` that belong to its list. */
export function sameLevelRows(lines: LineSource, index: number): number[] {
  const own = parseListLine(lines.text(index));
  if (own === null) return [];
  const rows = [index];
  for (const step of [-1, 1]) {
    for (let row = index + step; row >= 0 && row < lines.count; row += step) {
      const line = parseListLine(lines.text(row));
      if (line === null || line.indent < own.indent) break;
      if (line.indent === own.indent) rows.push(row);
    }
  }
  return rows.sort((a, b) => a - b);
}
