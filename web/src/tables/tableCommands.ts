// Table operations and column widths at a document position, for the cell menu, the keys and the
// insert menu: the table is rewritten and only the differing part of its text replaced, then the
// caret goes into the target cell.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { useTableLayoutsStore } from '../stores/tableLayoutsStore';
import { hostPathFacet } from '../editor/hostPathFacet';
import { cellRow, placeCaretInCell } from './cellCaret';
import { reapplyAllWidths } from './columnResize';
import { cellStart } from './gridDom';
import { gridAddressAt, parseTableLines } from './tableData';
import { tableAt } from './tableField';
import { applyOperation, gridOf, minimalChange, writeTable, type TableOperation } from './tableOperations';

/** Applies an operation to the table at `pos`; true when the table changed. */
export function applyTableOperation(view: EditorView, pos: number, op: TableOperation): boolean {
  if (view.state.readOnly) return false;
  const entry = tableAt(view.state, pos);
  if (entry === null) return false;
  const { data } = entry;
  const { row, col } = gridAddressAt(data, pos);
  const outcome = applyOperation(gridOf(data), row, col, op);
  if (outcome === null) return false;
  const before = view.state.sliceDoc(data.from, data.to);
  const after = writeTable(outcome.grid);
  const change = minimalChange(before, after, data.from);
  if (change === null) return false;
  const next = parseTableLines(after.split('\n'), data.from);
  const target = cellRow(outcome.row);
  const start = cellStart(next, target, outcome.col);
  view.dispatch({ changes: change, selection: EditorSelection.cursor(Math.max(data.from, start)), userEvent: 'input.insert', scrollIntoView: true });
  placeCaretInCell(view, data.from, target, outcome.col, 'start');
  return true;
}

/** Whether the table at `pos` has stored column widths. */
export function hasCustomWidths(view: EditorView, pos: number): boolean {
  const documentKey = view.state.facet(hostPathFacet);
  const entry = tableAt(view.state, pos);
  if (documentKey === null || entry === null) return false;
  return useTableLayoutsStore.getState().getWidths(documentKey, entry.key) !== null;
}

/** Removes the stored widths of the table at `pos`. */
export function resetColumnWidths(view: EditorView, pos: number): void {
  const documentKey = view.state.facet(hostPathFacet);
  const entry = tableAt(view.state, pos);
  if (documentKey === null || entry === null) return;
  useTableLayoutsStore.getState().clearTable(documentKey, entry.key);
  refreshWidths(view);
}

/** Applies the stored widths to every drawn grid of the view again. */
export function refreshWidths(view: EditorView): void {
  reapplyAllWidths(view);
}
