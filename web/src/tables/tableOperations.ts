// The table operations on the source: rows and columns added or removed, a column aligned or its
// rows sorted. Each writes the whole table anew in the regular form (`| a | b |`) and says which
// cell the caret goes to; the editor then replaces only the part of the text that differs.

import type { Alignment, TableData } from './tableData';

export type TableOperation =
  | { readonly type: 'insert-row'; readonly where: 'above' | 'below' }
  | { readonly type: 'insert-column'; readonly where: 'left' | 'right' }
  | { readonly type: 'delete-row' }
  | { readonly type: 'delete-column' }
  | { readonly type: 'set-alignment'; readonly align: Alignment }
  | { readonly type: 'sort'; readonly dir: 'asc' | 'desc' };

export interface OperationEntry {
  readonly key: string;
  readonly label: string;
  readonly icon: string;
  readonly danger: boolean;
  readonly op: TableOperation;
}

/** The operations offered in menus, in their order. */
export const TABLE_OPERATIONS: readonly OperationEntry[] = [
  { key: 'row-below', label: 'Add row below', icon: 'plus', danger: false, op: { type: 'insert-row', where: 'below' } },
  { key: 'row-above', label: 'Add row above', icon: 'plus', danger: false, op: { type: 'insert-row', where: 'above' } },
  { key: 'col-right', label: 'Add column right', icon: 'plus', danger: false, op: { type: 'insert-column', where: 'right' } },
  { key: 'col-left', label: 'Add column left', icon: 'plus', danger: false, op: { type: 'insert-column', where: 'left' } },
  { key: 'del-row', label: 'Delete row', icon: 'trash', danger: true, op: { type: 'delete-row' } },
  { key: 'del-col', label: 'Delete column', icon: 'trash', danger: true, op: { type: 'delete-column' } },
  { key: 'align-left', label: 'Align left', icon: 'table', danger: false, op: { type: 'set-alignment', align: 'left' } },
  { key: 'align-center', label: 'Align center', icon: 'table', danger: false, op: { type: 'set-alignment', align: 'center' } },
  { key: 'align-right', label: 'Align right', icon: 'table', danger: false, op: { type: 'set-alignment', align: 'right' } },
  { key: 'sort-asc', label: 'Sort A→Z', icon: 'arrow-small-right', danger: false, op: { type: 'sort', dir: 'asc' } },
  { key: 'sort-desc', label: 'Sort Z→A', icon: 'arrow-small-left', danger: false, op: { type: 'sort', dir: 'desc' } },
];

/** A table as plain grid: row 0 is the header. */
export interface Grid {
  readonly cells: readonly (readonly string[])[];
  readonly alignments: readonly (Alignment | null)[];
}

/** The outcome of an operation: the new grid and the cell (grid row, column) the caret goes to. */
export interface OperationOutcome {
  readonly grid: Grid;
  readonly row: number;
  readonly col: number;
}

export function gridOf(table: TableData): Grid {
  return { cells: [table.headers, ...table.rows], alignments: table.alignments };
}

const DELIMITER: Record<Alignment, string> = { left: '---', center: ':---:', right: '---:' };

/** The table's regular source: `| a | b |` rows and the delimiter row after the header. */
export function writeTable(grid: Grid): string {
  const row = (cells: readonly string[]) => `| ${cells.join(' | ')} |`;
  const [header = [], ...body] = grid.cells;
  const delimiter = `|${grid.alignments.map((align) => (align === null ? '---' : DELIMITER[align])).join('|')}|`;
  return [row(header), delimiter, ...body.map(row)].join('\n');
}

const numberKey = (text: string): number | null => {
  const compact = text.replace(/\s+/g, '').replace(',', '.');
  return /^[+-]?(\d+(\.\d*)?|\.\d+)$/.test(compact) ? Number(compact) : null;
};

/** Body rows ordered by one column: numeric when every non-empty text is a number, else by locale; empty last. */
export function sortRows(rows: readonly (readonly string[])[], col: number, dir: 'asc' | 'desc'): (readonly string[])[] {
  const keys = rows.map((row) => (row[col] ?? '').trim());
  const filled = keys.filter((key) => key !== '');
  const numeric = filled.length > 0 && filled.every((key) => numberKey(key) !== null);
  const collator = new Intl.Collator(undefined, { numeric: true });
  const sign = dir === 'desc' ? -1 : 1;
  const order = rows.map((_, index) => index);
  order.sort((a, b) => {
    const left = keys[a]!;
    const right = keys[b]!;
    if (left === '' || right === '') return left === right ? a - b : left === '' ? 1 : -1;
    const compared = numeric ? numberKey(left)! - numberKey(right)! : collator.compare(left, right);
    return compared === 0 ? a - b : sign * compared;
  });
  return order.map((index) => rows[index]!);
}

/** Applies an operation at a grid row (0 the header) and column; null when it is refused or changes nothing. */
export function applyOperation(grid: Grid, row: number, col: number, op: TableOperation): OperationOutcome | null {
  const width = grid.alignments.length;
  const empty = () => Array.from({ length: width }, () => '');
  switch (op.type) {
    case 'insert-row': {
      // Nothing goes above the header: "above" the header means below it.
      const at = op.where === 'above' && row > 0 ? row : row + 1;
      const cells = [...grid.cells.slice(0, at), empty(), ...grid.cells.slice(at)];
      return { grid: { ...grid, cells }, row: at, col };
    }
    case 'insert-column': {
      const at = op.where === 'left' ? col : col + 1;
      const cells = grid.cells.map((cells) => [...cells.slice(0, at), '', ...cells.slice(at)]);
      const alignments = [...grid.alignments.slice(0, at), null, ...grid.alignments.slice(at)];
      return { grid: { cells, alignments }, row, col: at };
    }
    case 'delete-row': {
      if (row === 0) return null;
      const cells = grid.cells.filter((_, index) => index !== row);
      return { grid: { ...grid, cells }, row: Math.min(row, cells.length - 1), col };
    }
    case 'delete-column': {
      if (width <= 1) return null;
      const cells = grid.cells.map((cells) => cells.filter((_, index) => index !== col));
      const alignments = grid.alignments.filter((_, index) => index !== col);
      return { grid: { cells, alignments }, row, col: Math.min(col, width - 2) };
    }
    case 'set-alignment': {
      const alignments = grid.alignments.map((align, index) => (index === col ? op.align : align));
      return { grid: { ...grid, alignments }, row, col };
    }
    case 'sort': {
      const [header = [], ...body] = grid.cells;
      return { grid: { ...grid, cells: [header, ...sortRows(body, col, op.dir)] }, row, col };
    }
  }
}

/** The one change turning `before` into `after`: only the differing middle. */
export function minimalChange(before: string, after: string, offset = 0): { from: number; to: number; insert: string } | null {
  if (before === after) return null;
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start += 1;
  let end = 0;
  while (end < shorter - start && before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end += 1;
  return { from: offset + start, to: offset + before.length - end, insert: after.slice(start, after.length - end) };
}

/** The Markdown skeleton of a new table: rows and columns each within 1 to 8, all cells empty. */
export function tableSkeleton(rows: number, cols: number): string {
  const clamp = (value: number) => Math.max(1, Math.min(8, Math.round(value)));
  const width = clamp(cols);
  const line = `|${'   |'.repeat(width)}`;
  const body = Array.from({ length: clamp(rows) - 1 }, () => line);
  return [line, `|${' --- |'.repeat(width)}`, ...body].join('\n');
}
