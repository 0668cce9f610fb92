// Column widths from the texts they show, measured once per grid with a canvas.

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

export function columnWidths(grid: Grid): number[] {
  const ctx = measurer();
  if (ctx === null) return grid.headers.map(() => FALLBACK_WIDTH);
  const rows = grid.rows.slice(0, MEASURED_ROWS);
  return grid.headers.map((header, column) => {
    let widest = ctx.measureText(header).width + 32;
    for (const row of rows) widest = Math.max(widest, ctx.measureText(row[column] ?? '').width + 24);
    return Math.round(Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, widest)));
  });
}
