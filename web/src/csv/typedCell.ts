// A run of keystrokes in one cell, held as the sheet they were typed into and the cell's text now.
// The grid with the text in it copies the list of rows, which costs what the file costs: it is made
// once something reads it (a draw, a write, another change), not on every keystroke.

import { setCell, type Grid } from './csvGrid';
import type { CellPosition } from './gridMoves';

export class TypedCell<S extends { readonly grid: Grid }> {
  private m_sheet: S | null = null;

  constructor(
    readonly base: S,
    readonly cell: CellPosition,
    readonly text: string,
  ) {}

  /** Whether a keystroke in `cell` goes on with this run. */
  continuesIn(cell: CellPosition): boolean {
    return cell.row === this.cell.row && cell.column === this.cell.column;
  }

  /** The sheet with the typed text in its cell, made once. */
  sheet(): S {
    this.m_sheet ??= { ...this.base, grid: setCell(this.base.grid, this.cell.row, this.cell.column, this.text) };
    return this.m_sheet;
  }
}
