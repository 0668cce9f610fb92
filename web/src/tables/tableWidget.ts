// The block widget of one table. An equal widget (same text, place, markers and chips) is not
// redrawn; a changed one keeps the drawn grid where it can (a table that only moved, one cell's
// text, or only the chips) and rebuilds it otherwise. A large table draws only the rows in and near
// the view (rowWindow). The grid's events (given through gridEventsFacet)
// are attached once per wrapper and always act on the widget the wrapper shows now.

import { Facet, type Text } from '@codemirror/state';
import { EditorView, WidgetType } from '@codemirror/view';
import { useTableLayoutsStore } from '../stores/tableLayoutsStore';
import { hostPathFacet } from '../editor/hostPathFacet';
import { cachedHeight, measureInto } from '../editor/widgetHeights';
import { markersKey } from '../markers/api';
import { applyWidths, cellAt, chipAddress, drawGrid, fillCell, fitNarrowGrid, type GridSpec } from './gridDom';
import { isWindowed, spanFor, windowShows } from './rowWindow';
import type { CellRow } from './tableData';

/** What attaches the grid's events to a new wrapper; given by the table extension, which knows the events. */
export const gridEventsFacet = Facet.define<(wrapper: HTMLElement, view: EditorView) => void>();

const shown = new WeakMap<HTMLElement, TableWidget>();

/** The widget a drawn wrapper shows now. */
export function widgetOf(wrapper: HTMLElement): TableWidget | undefined {
  return shown.get(wrapper);
}

const chipsKey = (spec: GridSpec): string => [...spec.chips].map(([address, chip]) => `${address}=${chip.isError ? '!' : ''}${chip.text}`).join('\n');

/** The stored widths of a table in the document the view shows (none in a read-only grid). */
export function storedWidths(view: EditorView, key: string, editable: boolean) {
  const documentKey = view.state.facet(hostPathFacet);
  if (!editable || documentKey === null) return null;
  return useTableLayoutsStore.getState().getWidths(documentKey, key);
}

/** The one cell whose text differs between two grids of the same shape, or null. */
function singleChangedCell(before: GridSpec, after: GridSpec): { row: CellRow; col: number } | null | 'none' {
  const a = before.data;
  const b = after.data;
  if (a.headers.length !== b.headers.length || a.rows.length !== b.rows.length || a.alignments.join() !== b.alignments.join()) return null;
  if (markersKey(before.markers) !== markersKey(after.markers) || before.editable !== after.editable) return null;
  let changed: { row: CellRow; col: number } | null = null;
  const compare = (left: readonly string[], right: readonly string[], row: CellRow): boolean => {
    for (let col = 0; col < left.length; col += 1) {
      if (left[col] === right[col]) continue;
      if (changed !== null) return false;
      changed = { row, col };
    }
    return true;
  };
  if (!compare(a.headers, b.headers, 'header')) return null;
  // Rows an edit did not reach are the same arrays.
  for (let row = 0; row < a.rows.length; row += 1) if (a.rows[row] !== b.rows[row] && !compare(a.rows[row]!, b.rows[row]!, row)) return null;
  return changed ?? 'none';
}

export class TableWidget extends WidgetType {
  private text: string | null = null;

  constructor(
    readonly spec: GridSpec,
    private readonly doc: Text,
  ) {
    super();
  }

  /** The table's source text, read from the document when first needed. */
  get source(): string {
    this.text ??= this.doc.sliceString(this.spec.data.from, this.spec.data.to);
    return this.text;
  }

  override eq(other: TableWidget): boolean {
    const a = this.spec;
    const b = other.spec;
    if (a.data.from !== b.data.from || a.data.to !== b.data.to || a.editable !== b.editable) return false;
    // The same model is the same text.
    if (a.data !== b.data && other.source !== this.source) return false;
    return markersKey(b.markers) === markersKey(a.markers) && (a.chips === b.chips || chipsKey(other.spec) === chipsKey(this.spec));
  }

  /** A large table is remembered by its key and size rather than by its whole text. */
  private heightKey(widths: unknown): string {
    const content = isWindowed(this.spec) ? `${this.spec.key}:${this.spec.data.rows.length}` : this.source;
    return `table:${content}:${JSON.stringify(widths)}`;
  }

  override get estimatedHeight(): number {
    return cachedHeight(this.heightKey(null)) ?? 37 + 34 * this.spec.data.rows.length;
  }

  override toDOM(view: EditorView): HTMLElement {
    const wrapper = document.createElement('div');
    this.draw(wrapper, view);
    for (const attach of view.state.facet(gridEventsFacet)) attach(wrapper, view);
    return wrapper;
  }

  private draw(wrapper: HTMLElement, view: EditorView): void {
    const widths = storedWidths(view, this.spec.key, this.spec.editable);
    drawGrid(wrapper, this.spec, widths, spanFor(wrapper, this.spec));
    shown.set(wrapper, this);
    const grid = wrapper.firstElementChild as HTMLElement;
    const table = grid.querySelector('table')!;
    view.requestMeasure({
      read: () => grid.clientWidth,
      write: () => {
        if (this.spec.editable && widths === null) fitNarrowGrid(grid, table, this.spec.data.headers.length);
      },
    });
    measureInto(view, wrapper, this.heightKey(null));
  }

  override updateDOM(dom: HTMLElement, view: EditorView): boolean {
    const before = shown.get(dom);
    if (before === undefined) return false;
    const documentKey = view.state.facet(hostPathFacet);
    // A header edit changes the key; the widths stay with the table.
    if (before.spec.key !== this.spec.key && before.spec.data.headers.length === this.spec.data.headers.length && documentKey !== null) {
      useTableLayoutsStore.getState().renameTable(documentKey, before.spec.key, this.spec.key);
    }
    const grid = dom.querySelector('.cm-table-widget');
    const patch = singleChangedCell(before.spec, this.spec);
    if (patch === null || grid === null) {
      this.draw(dom, view);
      return true;
    }
    // The same cells (the table only moved, or one cell changed): the drawn grid stays.
    shown.set(dom, this);
    windowShows(dom, this.spec);
    if (patch !== 'none') {
      const cell = cellAt(dom, patch.row, patch.col);
      // A row a large grid does not draw now is drawn from the new model when it comes into view.
      if (cell === null && isWindowed(this.spec) && patch.row !== 'header') return true;
      if (cell === null) {
        this.draw(dom, view);
        return true;
      }
      fillCell(cell, this.spec, patch.row, patch.col);
    } else if (before.spec.chips !== this.spec.chips && chipsKey(before.spec) !== chipsKey(this.spec)) {
      for (const cell of dom.querySelectorAll<HTMLElement>('[data-cell-row]')) {
        const row = cell.dataset.cellRow === 'header' ? 'header' : Number(cell.dataset.cellRow);
        const col = Number(cell.dataset.cellCol);
        const had = before.spec.chips.get(chipAddress(row, col));
        const has = this.spec.chips.get(chipAddress(row, col));
        if (had?.text !== has?.text || had?.isError !== has?.isError) fillCell(cell, this.spec, row, col);
      }
    }
    return true;
  }

  /** Applies the stored widths again (after a reset or a cancelled drag). */
  reapplyWidths(wrapper: HTMLElement, view: EditorView): void {
    const table = wrapper.querySelector('table');
    if (table !== null) applyWidths(table, storedWidths(view, this.spec.key, this.spec.editable), this.spec.editable, this.spec.data.headers.length);
  }

  override ignoreEvent(): boolean {
    return true;
  }
}
