// Where things land when rows and columns of the grid move or go away: the row a drag drops on, the
// line that shows it, and the selected cell that follows its row or column.

export interface CellPosition {
  readonly row: number;
  readonly column: number;
}

export const ROW_HEIGHT = 32;

/** The row a dragged row lands on: its start plus the whole rows the pointer travelled, within the rows. */
export function dragTargetRow(start: number, deltaY: number, rowCount: number): number {
  const target = start + Math.round(deltaY / ROW_HEIGHT);
  return Math.min(rowCount - 1, Math.max(0, target));
}

/** The top of the drop line in the row area: below the target row when moving down, above it when moving up. */
export const dropLineTop = (start: number, target: number): number => (target > start ? target + 1 : target) * ROW_HEIGHT;

/** The index an item at `index` has after the item at `from` moved to `to`. */
export function indexAfterMove(index: number, from: number, to: number): number {
  if (index === from) return to;
  if (from < to && index > from && index <= to) return index - 1;
  if (from > to && index >= to && index < from) return index + 1;
  return index;
}

export const selectionAfterRowMove = (selected: CellPosition | null, from: number, to: number): CellPosition | null =>
  selected === null ? null : { row: indexAfterMove(selected.row, from, to), column: selected.column };

export const selectionAfterColumnMove = (selected: CellPosition | null, from: number, to: number): CellPosition | null =>
  selected === null ? null : { row: selected.row, column: indexAfterMove(selected.column, from, to) };

/** Deleting the selected row clears the selection; a selection below it moves up with its row. */
export function selectionAfterRowDelete(selected: CellPosition | null, at: number): CellPosition | null {
  if (selected === null || selected.row === at) return null;
  return selected.row > at ? { row: selected.row - 1, column: selected.column } : selected;
}

/** Deleting the selected column clears the selection; a selection to its right moves left with its column. */
export function selectionAfterColumnDelete(selected: CellPosition | null, at: number): CellPosition | null {
  if (selected === null || selected.column === at) return null;
  return selected.column > at ? { row: selected.row, column: selected.column - 1 } : selected;
}

/** The header renamed after Tab (or Shift+Tab with `back`) in a header's field, or null past the ends. */
export function nextHeaderToRename(column: number, back: boolean, columnCount: number): number | null {
  const next = back ? column - 1 : column + 1;
  return next >= 0 && next < columnCount ? next : null;
}

/** The cell Tab (or Shift+Tab) moves to: along the row, wrapping to the next or previous row, stopping at the grid's ends. */
export function tabTarget(cell: CellPosition, back: boolean, rowCount: number, columnCount: number): CellPosition {
  if (!back) {
    if (cell.column + 1 < columnCount) return { row: cell.row, column: cell.column + 1 };
    return cell.row + 1 < rowCount ? { row: cell.row + 1, column: 0 } : cell;
  }
  if (cell.column > 0) return { row: cell.row, column: cell.column - 1 };
  return cell.row > 0 ? { row: cell.row - 1, column: columnCount - 1 } : cell;
}
