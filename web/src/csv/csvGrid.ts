// The grid the CSV view edits: parsed from the file's text, changed by pure operations, each giving a
// new grid (the old one stays intact for the undo history).

import { columnLetter, columnLetters, emptyGrid, headerRowLikely, parseCsv, sniffDelimiter, splitHeaderRow } from './csvText';

export interface Grid {
  readonly headers: readonly string[];
  readonly rows: readonly (readonly string[])[];
}

export interface ParsedCsv extends Grid {
  readonly delimiter: string;
  readonly hasHeaderRow: boolean;
  readonly columnCount: number;
  readonly totalRows: number;
}

/** The view of a file's text; `rememberedHeader` is the flag stored for the file, if any. */
export function parseCsvContent(content: string, rememberedHeader: boolean | null, delimiter?: string): ParsedCsv {
  if (content.trim() === '') return { headers: [], rows: [], delimiter: delimiter ?? ',', hasHeaderRow: false, columnCount: 0, totalRows: 0 };
  const used = delimiter ?? sniffDelimiter(content);
  const parsed = parseCsv(content, used);
  const width = parsed.reduce((widest, row) => Math.max(widest, row.length), 0);
  const padded = parsed.map((row) => (row.length < width ? [...row, ...Array<string>(width - row.length).fill('')] : row));
  const hasHeaderRow = rememberedHeader ?? headerRowLikely(padded);
  const headers = hasHeaderRow ? (padded[0] ?? []) : columnLetters(width);
  const rows = hasHeaderRow ? padded.slice(1) : padded;
  return { headers, rows, delimiter: used, hasHeaderRow, columnCount: width, totalRows: rows.length };
}

/** The grid shown for a parsed view: an empty file shows one empty cell under "A". */
export const gridOf = (parsed: ParsedCsv): Grid => (parsed.headers.length === 0 && parsed.rows.length === 0 ? emptyGrid() : { headers: parsed.headers, rows: parsed.rows });

function replaceAt<T>(list: readonly T[], index: number, value: T): T[] {
  const copy = list.slice();
  if (index >= 0 && index < copy.length) copy[index] = value;
  return copy;
}
const insertAt = <T>(list: readonly T[], index: number, value: T): T[] => [...list.slice(0, index), value, ...list.slice(index)];
const removeAt = <T>(list: readonly T[], index: number): T[] => list.filter((_, at) => at !== index);
function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const copy = [...list];
  const [item] = copy.splice(from, 1);
  copy.splice(to, 0, item as T);
  return copy;
}

type Rows = Grid['rows'];

// The rows a change of one cell made, with the rows they were made from and the changed row: a
// keystroke's change of rows is then found without comparing every row of the file.
const cellChanges = new WeakMap<Rows, { readonly from: Rows; readonly row: number }>();

export function setCell(grid: Grid, row: number, column: number, text: string): Grid {
  const rows = replaceAt(grid.rows, row, replaceAt(grid.rows[row] ?? [], column, text));
  if (row >= 0 && row < rows.length) cellChanges.set(rows, { from: grid.rows, row });
  return { ...grid, rows };
}

/**
 * The one row `rows` replaced in `from` when they are made from it by changes of cells of that row
 * alone (a word typed into a cell); null when not known.
 */
export function changedCellRow(from: Rows, rows: Rows): number | null {
  let row: number | null = null;
  for (let made = rows; made !== from; ) {
    const change = cellChanges.get(made);
    if (change === undefined || (row !== null && change.row !== row)) return null;
    row = change.row;
    made = change.from;
  }
  return row;
}

export const renameHeader = (grid: Grid, column: number, name: string): Grid => ({ ...grid, headers: replaceAt(grid.headers, column, name) });

export const insertRow = (grid: Grid, at: number): Grid => ({ ...grid, rows: insertAt(grid.rows, at, grid.headers.map(() => '')) });
/** The only row is never deleted. */
export const deleteRow = (grid: Grid, at: number): Grid => (grid.rows.length <= 1 ? grid : { ...grid, rows: removeAt(grid.rows, at) });
export const moveRow = (grid: Grid, from: number, to: number): Grid => ({ ...grid, rows: moveItem(grid.rows, from, to) });

export const insertColumn = (grid: Grid, at: number): Grid => ({ headers: insertAt(grid.headers, at, columnLetter(at)), rows: grid.rows.map((row) => insertAt(row, at, '')) });
/** The only column is never deleted. */
export const deleteColumn = (grid: Grid, at: number): Grid => (grid.headers.length <= 1 ? grid : { headers: removeAt(grid.headers, at), rows: grid.rows.map((row) => removeAt(row, at)) });
export const moveColumn = (grid: Grid, from: number, to: number): Grid => ({ headers: moveItem(grid.headers, from, to), rows: grid.rows.map((row) => moveItem(row, from, to)) });

/** The grid with the header choice switched. */
export const withHeaderRow = (grid: Grid, hasHeaderRow: boolean): Grid => splitHeaderRow(grid.headers, grid.rows, hasHeaderRow);
