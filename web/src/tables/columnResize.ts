// Column widths dragged on a grid's edge handles, reset by a double click on one, and applied again
// to the drawn grids; the widths are stored per document and table.

import type { EditorView } from '@codemirror/view';
import { useTableLayoutsStore, type ColumnWidths } from '../stores/tableLayoutsStore';
import { hostPathFacet } from '../editor/hostPathFacet';
import { entryOf } from './cellCaret';
import { applyWidths, MIN_COLUMN_WIDTH } from './gridDom';
import type { TableEntry } from './tableField';
import { widgetOf } from './tableWidget';

/** The widths a drag starts from: the stored ones, else every column but the last as drawn. */
function startWidths(view: EditorView, wrapper: HTMLElement, entry: TableEntry): (number | null)[] {
  const documentKey = view.state.facet(hostPathFacet);
  const stored = documentKey === null ? null : useTableLayoutsStore.getState().getWidths(documentKey, entry.key);
  const columns = entry.data.headers.length;
  if (stored !== null) return Array.from({ length: columns }, (_, col) => stored[col] ?? null);
  const heads = [...wrapper.querySelectorAll<HTMLElement>('th')];
  return heads.map((head, col) => (col === columns - 1 ? null : head.getBoundingClientRect().width));
}

function storeWidths(view: EditorView, entry: TableEntry, widths: ColumnWidths): void {
  const documentKey = view.state.facet(hostPathFacet);
  if (documentKey !== null) useTableLayoutsStore.getState().setWidths(documentKey, entry.key, widths);
}

export function startResize(view: EditorView, wrapper: HTMLElement, handle: HTMLElement, event: PointerEvent): void {
  const entry = entryOf(view, wrapper);
  const table = wrapper.querySelector('table');
  if (entry === null || table === null || event.button !== 0) return;
  event.preventDefault();
  const col = Number(handle.dataset.col);
  const start = startWidths(view, wrapper, entry);
  const origin = event.clientX;
  const base = start[col] ?? wrapper.querySelectorAll('th')[col]?.getBoundingClientRect().width ?? MIN_COLUMN_WIDTH;
  let current: (number | null)[] = start;
  wrapper.classList.add('cm-table-resizing');
  const move = (moved: PointerEvent) => {
    current = start.map((width, index) => (index === col ? Math.max(MIN_COLUMN_WIDTH, Math.round(base + moved.clientX - origin)) : width));
    applyWidths(table, current, true, entry.data.headers.length);
  };
  const finish = (keep: boolean) => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', release);
    window.removeEventListener('pointercancel', cancel);
    window.removeEventListener('blur', cancel);
    wrapper.classList.remove('cm-table-resizing');
    if (keep) storeWidths(view, entry, current);
    widgetOf(wrapper)?.reapplyWidths(wrapper, view);
  };
  const release = () => finish(true);
  const cancel = () => finish(false);
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', release);
  window.addEventListener('pointercancel', cancel);
  window.addEventListener('blur', cancel);
}

/** The column of a double-clicked handle goes back to its drawn width; false when the grid shows no table. */
export function resetColumnWidth(view: EditorView, wrapper: HTMLElement, handle: HTMLElement): boolean {
  const entry = entryOf(view, wrapper);
  if (entry === null) return false;
  const widths = startWidths(view, wrapper, entry);
  widths[Number(handle.dataset.col)] = null;
  storeWidths(view, entry, widths);
  widgetOf(wrapper)?.reapplyWidths(wrapper, view);
  return true;
}

/** Re-applies the stored widths to every grid of the view. */
export function reapplyAllWidths(view: EditorView): void {
  for (const wrapper of view.contentDOM.querySelectorAll<HTMLElement>('.cm-table-wrapper')) widgetOf(wrapper)?.reapplyWidths(wrapper, view);
}
