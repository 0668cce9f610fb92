// Column widths from the texts they show (the headers and the first rows), measured with a canvas.

import type { Grid } from './csvGrid';

const FONT = '13px system-ui, sans-serif';
const MIN_WIDTH = 60;
const MAX_WIDTH = 400;
const FALLBACK_WIDTH = 120;
const MEASURED_ROWS = 100;

let context: CanvasRenderingContext2D | null | undefined;

function measurer(): CanvasRenderingContext2D | null {
  if (context === undefined) {
    try {
      context = document.createElement('canvas').getContext('2d');
    } catch {
      context = null;
    }
    if (context) context.font = FONT;
  }
  return context ?? null;
}

// The measured widths of a row's cells: rows are never changed in place, so a keystroke measures
// only the row it changed.
const rowWidths = new WeakMap<readonly string[], readonly number[]>();

function measuredRow(ctx: CanvasRenderingContext2D, row: readonly string[], columns: number): readonly number[] {
  const known = rowWidths.get(row);
  if (known !== undefined && known.length === columns) return known;
  const widths = Array.from({ length: columns }, (_, column) => ctx.measureText(row[column] ?? '').width + 24);
  rowWidths.set(row, widths);
  return widths;
}

// Grids are never changed in place either: each draw of the grid asks for its widths.
const gridWidths = new WeakMap<Grid, readonly number[]>();

export function columnWidths(grid: Grid): readonly number[] {
  const known = gridWidths.get(grid);
  if (known !== undefined) return known;
  const widths = measuredWidths(grid.headers, grid.rows);
  gridWidths.set(grid, widths);
  return widths;
}

function measuredWidths(headers: Grid['headers'], rows: Grid['rows']): number[] {
  const ctx = measurer();
  if (ctx === null) return headers.map(() => FALLBACK_WIDTH);
  const columns = headers.length;
  const measured = rows.slice(0, MEASURED_ROWS).map((row) => measuredRow(ctx, row, columns));
  return headers.map((header, column) => {
    let widest = ctx.measureText(header).width + 32;
    for (const row of measured) widest = Math.max(widest, row[column]!);
    return Math.round(Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, widest)));
  });
}
