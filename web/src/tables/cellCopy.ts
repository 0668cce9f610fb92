// Copying from a grid: a selection across cells as tab-separated text, else the selected text, else
// the focused cell's source.

import type { EditorView } from '@codemirror/view';
import { cellsAsTsv } from './cellEdits';
import { addressAtPos, gridRow, type CellAddress, type EditableCell } from './cellCaret';
import { cellText, type TableData } from './tableData';

/** The cells between two addresses, as a rectangle of texts. */
function cellBlock(data: TableData, a: CellAddress, b: CellAddress): string[][] {
  const rows = [data.headers, ...data.rows];
  const top = Math.min(gridRow(a.row), gridRow(b.row));
  const bottom = Math.max(gridRow(a.row), gridRow(b.row));
  const left = Math.min(a.col, b.col);
  const right = Math.max(a.col, b.col);
  return rows.slice(top, bottom + 1).map((row) => row.slice(left, right + 1).map((text) => text));
}

/** The editor selection as cells, when it spans more than one cell of this table. */
function selectedCells(view: EditorView, data: TableData): string[][] | null {
  const { from, to } = view.state.selection.main;
  if (from === to || from < data.from || to > data.to) return null;
  const a = addressAtPos(data, from);
  const b = addressAtPos(data, to);
  if (a.row === b.row && a.col === b.col) return null;
  return cellBlock(data, a, b);
}

export function copyText(view: EditorView, cell: EditableCell | null, data: TableData): string {
  const block = selectedCells(view, data);
  if (block !== null) return cellsAsTsv(block);
  const selected = document.getSelection()?.toString() ?? '';
  if (selected !== '') return selected;
  return cell === null ? '' : cellText(data, cell.address.row, cell.address.col);
}
