// Large grids draw only the body rows in and near the view, with spacer rows standing for the others
// at the measured row height, so that the browser lays out what can be seen and not the whole
// table. The drawn rows follow the scrolling; the row holding the focus stays drawn, and a row the
// caret goes to is drawn first.

import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';
import { drawBodyRows, rowIndexOf, type GridSpec, type RowSpan } from './gridDom';

/** Grids with more body rows than this draw a window of them. */
export const WINDOWED_ROWS = 150;
/** The rows drawn before the grid's place in the view is known. */
const FIRST_ROWS = 60;
/** How far beyond the visible part of a grid its rows are drawn, in pixels. */
const MARGIN = 1000;
const ROW_HEIGHT = 34;

interface RowWindow {
  spec: GridSpec;
  /** The drawn rows: from `from` up to `to`, not included. */
  from: number;
  to: number;
  rowHeight: number;
}

const windows = new WeakMap<HTMLElement, RowWindow>();

export const isWindowed = (spec: GridSpec): boolean => spec.data.rows.length > WINDOWED_ROWS;

function focusedRow(wrapper: HTMLElement): number | null {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || !wrapper.contains(active)) return null;
  const row = active.closest<HTMLElement>('[data-cell-row]')?.dataset.cellRow;
  return row === undefined || row === 'header' ? null : Number(row);
}

/** The window's rows, and the focused row when it lies outside them. */
function spanOf(wrapper: HTMLElement, window: RowWindow): RowSpan {
  const rows: number[] = [];
  const focused = focusedRow(wrapper);
  const count = window.spec.data.rows.length;
  if (focused !== null && focused < window.from) rows.push(focused);
  for (let row = window.from; row < window.to; row += 1) rows.push(row);
  if (focused !== null && focused >= window.to && focused < count) rows.push(focused);
  return { rows, rowHeight: window.rowHeight };
}

/** The rows to draw of a grid being drawn: null for all of them, else the window it had (or its first rows). */
export function spanFor(wrapper: HTMLElement, spec: GridSpec): RowSpan | null {
  if (!isWindowed(spec)) {
    windows.delete(wrapper);
    return null;
  }
  const last = windows.get(wrapper);
  const count = spec.data.rows.length;
  const from = Math.min(last?.from ?? 0, count - 1);
  const to = Math.min(count, Math.max(from + 1, last?.to ?? FIRST_ROWS));
  const window = { spec, from, to, rowHeight: last?.rowHeight ?? ROW_HEIGHT };
  windows.set(wrapper, window);
  return spanOf(wrapper, window);
}

/** The wrapper shows a new spec with the same rows drawn (its changed cells patched). */
export function windowShows(wrapper: HTMLElement, spec: GridSpec): void {
  const window = windows.get(wrapper);
  if (window !== undefined) window.spec = spec;
}

/** Whether a body row of the grid is drawn now. */
export function isRowDrawn(wrapper: HTMLElement, row: number): boolean {
  const window = windows.get(wrapper);
  return window === undefined || (row >= window.from && row < window.to) || focusedRow(wrapper) === row;
}

function redraw(wrapper: HTMLElement, window: RowWindow): void {
  const body = wrapper.querySelector<HTMLElement>('tbody');
  if (body !== null) drawBodyRows(body, window.spec, spanOf(wrapper, window));
}

/** Draws a body row of a windowed grid, with the rows around it, when it is not drawn. */
export function revealRow(wrapper: HTMLElement, row: number): void {
  const window = windows.get(wrapper);
  if (window === undefined || isRowDrawn(wrapper, row)) return;
  const around = Math.ceil(MARGIN / window.rowHeight);
  window.from = Math.max(0, row - around);
  window.to = Math.min(window.spec.data.rows.length, row + around + 1);
  redraw(wrapper, window);
}

interface Plan {
  readonly wrapper: HTMLElement;
  readonly from: number;
  readonly to: number;
  readonly rowHeight: number;
}

/** The new window of a grid whose drawn rows no longer cover its visible part with a margin; null when they do. */
function planFor(wrapper: HTMLElement, window: RowWindow, top: number, bottom: number): Plan | null {
  const body = wrapper.querySelector<HTMLElement>('tbody');
  if (body === null) return null;
  const box = body.getBoundingClientRect();
  // A grid far from the view keeps its rows.
  if (box.bottom < top - MARGIN || box.top > bottom + MARGIN) return null;
  let first: DOMRect | null = null;
  let last: DOMRect | null = null;
  for (const line of body.children) {
    const row = rowIndexOf(line);
    if (row === null || row < window.from || row >= window.to) continue;
    if (row === window.from) first = line.getBoundingClientRect();
    if (row === window.to - 1) last = line.getBoundingClientRect();
  }
  if (first === null || last === null) return null;
  const drawnTop = first.top - box.top;
  const drawnBottom = last.bottom - box.top;
  const rowHeight = Math.max(1, (drawnBottom - drawnTop) / (window.to - window.from));
  const count = window.spec.data.rows.length;
  // Which row stands at a height of the body: estimated above and below the drawn rows.
  const rowAt = (offset: number) => {
    const row = offset < drawnTop ? offset / window.rowHeight : offset < drawnBottom ? window.from + (offset - drawnTop) / rowHeight : window.to + (offset - drawnBottom) / window.rowHeight;
    return Math.min(count, Math.max(0, row));
  };
  const needFrom = Math.floor(rowAt(top - box.top - MARGIN / 2));
  const needTo = Math.ceil(rowAt(bottom - box.top + MARGIN / 2));
  if (needFrom >= window.from && needTo <= window.to) return null;
  const to = Math.max(1, Math.ceil(rowAt(bottom - box.top + MARGIN)));
  const from = Math.min(to - 1, Math.floor(rowAt(top - box.top - MARGIN)));
  return { wrapper, from, to, rowHeight };
}

/** Keeps the drawn rows of the view's large grids around the visible part as the view scrolls and changes. */
export const rowWindows = ViewPlugin.fromClass(
  class {
    private readonly onScroll = () => this.schedule();

    constructor(private readonly view: EditorView) {
      document.addEventListener('scroll', this.onScroll, { capture: true, passive: true });
      window.addEventListener('resize', this.onScroll);
    }

    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged || update.geometryChanged || update.heightChanged) this.schedule();
    }

    private schedule() {
      this.view.requestMeasure({
        key: this,
        read: (view) => {
          const scroller = view.scrollDOM.getBoundingClientRect();
          const top = Math.max(scroller.top, 0);
          const bottom = Math.min(scroller.bottom, window.innerHeight);
          const plans: Plan[] = [];
          for (const wrapper of view.contentDOM.querySelectorAll<HTMLElement>('.cm-table-wrapper')) {
            const rows = windows.get(wrapper);
            const plan = rows === undefined ? null : planFor(wrapper, rows, top, bottom);
            if (plan !== null) plans.push(plan);
          }
          return plans;
        },
        write: (plans, view) => {
          for (const { wrapper, from, to, rowHeight } of plans) {
            const rows = windows.get(wrapper);
            if (rows === undefined) continue;
            Object.assign(rows, { from, to, rowHeight });
            redraw(wrapper, rows);
          }
          if (plans.length > 0) view.requestMeasure();
        },
      });
    }

    destroy() {
      document.removeEventListener('scroll', this.onScroll, { capture: true });
      window.removeEventListener('resize', this.onScroll);
    }
  },
);
