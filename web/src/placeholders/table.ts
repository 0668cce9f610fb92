// The table of a series of filled documents: a CSV file read as strict UTF-8, its first row naming the
// columns, and the placeholders mapped to columns by their normalised names. The CSV text helpers
// themselves are the CSV view's (../csv/csvText), shared.

import { readBinaryFile, pickOpenPath } from '../ipc/files';
import { lastSegment } from '../files/fileKinds';
import { parseCsv, sniffDelimiter } from '../csv/api';

export const MAX_TABLE_BYTES = 10 * 1024 * 1024;
export const MAX_SERIES_ROWS = 500;

export const TABLE_UNREADABLE = 'The table could not be read.';
export const TABLE_TOO_LARGE = 'This table is larger than 10 MB. Split it and try again.';
export const TABLE_NOT_UTF8 = 'This file is not UTF-8. Save it as CSV UTF-8 and try again.';
export const TABLE_EMPTY = 'This file is empty.';
export const TABLE_NO_HEADERS = 'The first row of the table should name the columns.';
export const TABLE_NO_ROWS = 'The table has no rows under the column names.';
export const tooManyRows = (count: number) => `This table has ${count} rows. A series can make at most ${MAX_SERIES_ROWS} files; split the file.`;

export interface Table {
  /** The first row's cells, trimmed. */
  readonly headers: readonly string[];
  /** The other rows with at least one non-blank cell, cells untrimmed. */
  readonly rows: readonly (readonly string[])[];
}

export interface TableFile {
  readonly path: string;
  readonly name: string;
  readonly text: string;
}

/** Placeholder name → column index, or null for "Leave as placeholder". */
export type ColumnMapping = Readonly<Record<string, number | null>>;

export function tableFromCsvText(text: string): Table | { readonly error: string } {
  if (text.includes('\uFFFD')) return { error: TABLE_NOT_UTF8 };
  const body = text.startsWith('\uFEFF') ? text.slice(1) : text;
  if (body.trim() === '') return { error: TABLE_EMPTY };
  const [first = [], ...rest] = parseCsv(body, sniffDelimiter(body));
  const headers = first.map((cell) => cell.trim());
  if (headers.every((header) => header === '')) return { error: TABLE_NO_HEADERS };
  return { headers, rows: rest.filter((row) => row.some((cell) => cell.trim() !== '')) };
}

/** A table file's text: its bytes decoded as strict UTF-8, refused above 10 MiB. */
export async function readTableFile(path: string, read: (path: string) => Promise<Uint8Array> = readBinaryFile): Promise<TableFile | { readonly error: string }> {
  let bytes: Uint8Array;
  try {
    bytes = await read(path);
  } catch {
    return { error: TABLE_UNREADABLE };
  }
  if (bytes.length > MAX_TABLE_BYTES) return { error: TABLE_TOO_LARGE };
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return { error: TABLE_NOT_UTF8 };
  }
  return { path, name: lastSegment(path), text };
}

/** The system's open dialog for a table, starting in `startFolder` when given; null when cancelled. */
export async function pickTableFile(startFolder: string | null = null): Promise<TableFile | { readonly error: string } | null> {
  const path = await pickOpenPath('table', startFolder, [['CSV', ['csv', 'txt']]]);
  return path === null ? null : readTableFile(path);
}

/** A header as a placeholder name: upper case, spaces and hyphens as "_", other characters dropped. */
export function normaliseHeader(header: string): string {
  return header
    .trim()
    .toUpperCase()
    .replace(/[\s-]/g, '_')
    .replace(/[^\p{Lu}\p{Nd}_]/gu, '')
    .replace(/_+/g, '_')
    .replace(/^_+|_+$/g, '');
}

const UNDECOMPOSED: Readonly<Record<string, string>> = { Ł: 'L', ł: 'l', Ø: 'O', ø: 'o', Đ: 'D', đ: 'd' };

/** The text without accents: decomposed with its combining marks dropped, and Ł, Ø and Đ as L, O and D. */
export function withoutAccents(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[ŁłØøĐđ]/g, (char) => UNDECOMPOSED[char]!);
}

/** Each placeholder's column: the first whose normalised header equals its name, else the first that does without accents. */
export function mapColumns(names: readonly string[], headers: readonly string[]): ColumnMapping {
  const normalised = headers.map(normaliseHeader);
  const plain = normalised.map((header) => withoutAccents(header));
  const mapping: Record<string, number | null> = {};
  for (const name of names) {
    const exact = normalised.findIndex((header) => header !== '' && header === name);
    const loose = exact >= 0 ? exact : plain.findIndex((header) => header !== '' && header === withoutAccents(name));
    mapping[name] = loose >= 0 ? loose : null;
  }
  return mapping;
}

export interface SeriesRows {
  /** For each row: placeholder → the trimmed cell of its column (blank cells and unmapped placeholders left out). */
  readonly rows: readonly Readonly<Record<string, string>>[];
  readonly firstMapped: string | null;
}

/** The rows a series fills from, or null without a table, with no rows or with more than 500. */
export function seriesRows(table: Table | null, names: readonly string[], mapping: ColumnMapping): SeriesRows | null {
  if (table === null || table.rows.length === 0 || table.rows.length > MAX_SERIES_ROWS) return null;
  const mapped = names.filter((name) => mapping[name] !== null && mapping[name] !== undefined);
  const rows = table.rows.map((row) => {
    const values: Record<string, string> = {};
    for (const name of mapped) {
      const cell = (row[mapping[name]!] ?? '').trim();
      if (cell !== '') values[name] = cell;
    }
    return values;
  });
  return { rows, firstMapped: mapped[0] ?? null };
}

/** The placeholders no column fills, in the order given. */
export function unfilledPlaceholders(names: readonly string[], mapping: ColumnMapping): string[] {
  return names.filter((name) => mapping[name] === null || mapping[name] === undefined);
}

/** The notice for placeholders the table leaves as they are, or null when it fills every one. */
export function unfilledNotice(unfilled: readonly string[]): string | null {
  if (unfilled.length === 0) return null;
  const list = unfilled.join(', ');
  return unfilled.length === 1
    ? `The table does not fill ${list}: it stays a placeholder in every file.`
    : `The table does not fill ${list}: they stay placeholders in every file.`;
}

/** The non-blank headers of columns no placeholder is mapped to. */
export function unusedHeaders(headers: readonly string[], mapping: ColumnMapping): string[] {
  const used = new Set(Object.values(mapping).filter((column): column is number => column !== null));
  return headers.filter((header, column) => header !== '' && !used.has(column));
}

/** How many rows have a blank cell in some mapped column. */
export function rowsWithEmptyCells(table: Table, mapping: ColumnMapping): number {
  const columns = Object.values(mapping).filter((column): column is number => column !== null);
  return table.rows.filter((row) => columns.some((column) => (row[column] ?? '').trim() === '')).length;
}
