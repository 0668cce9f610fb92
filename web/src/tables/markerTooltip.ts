// The tooltip of the markers in a cell under the pointer, shown as an editor popup above the cell
// unless another popup already covers the same markers.

import type { EditorView } from '@codemirror/view';
import { recordsField, markerTooltipContent } from '../markers/api';
import { hidePopup, openPopups, showPopup } from '../popups/popupField';
import { popupRegistry } from '../popups/popupRegistry';
import { widgetOf } from './tableWidget';

export const TABLE_MARKER_POPUP = 'table-marker-tooltip';

/** The grid whose cell owns the marker tooltip now. */
export let tooltipOwner: HTMLElement | null = null;

export function showMarkerTooltip(view: EditorView, wrapper: HTMLElement, element: HTMLElement | null): void {
  const widget = widgetOf(wrapper);
  const ids = element?.dataset.markerIds?.split(' ') ?? [];
  // The records as they stand now: a table the text before it moved keeps the widget it was drawn with.
  const records = widget === undefined ? [] : (view.state.field(recordsField, false) ?? []).filter((record) => ids.includes(record.id));
  // Another popup over the same markers covers them.
  const others = openPopups(view.state).filter((popup) => popup.id !== TABLE_MARKER_POPUP);
  const shown = records.filter((record) => !others.some((popup) => popup.pos < record.to && (popup.end ?? popup.pos) >= record.from));
  if (element === null || shown.length === 0) {
    if (tooltipOwner === wrapper) {
      tooltipOwner = null;
      hidePopup(view, TABLE_MARKER_POPUP);
    }
    return;
  }
  tooltipOwner = wrapper;
  const stop = popupRegistry.subscribe((state) => {
    const entry = state.popups.find((popup) => popup.id === TABLE_MARKER_POPUP);
    if (entry === undefined || entry.container.childElementCount > 0) return;
    entry.container.className += ' cm-marker-tooltip';
    entry.container.style.pointerEvents = 'none';
    entry.container.append(markerTooltipContent(shown));
    stop();
  });
  hidePopup(view, TABLE_MARKER_POPUP);
  const cell = element.closest<HTMLElement>('[data-cell-row]') ?? element;
  showPopup(view, { id: TABLE_MARKER_POPUP, kind: TABLE_MARKER_POPUP, pos: shown[0]!.from, above: true, getAnchorRect: () => cell.getBoundingClientRect() });
}
