// Markers painted over a code card's code: one tinted rectangle per line piece of each marker's range,
// in a layer below the text, and the marker popup while the pointer rests on one.

import type { EditorView } from '@codemirror/view';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { rectsOfOffsets } from '../../editor/codeCards/codeText';
import type { Box } from '../../editor/rectOutline';
import { hidePopup, openPopups, showPopup } from '../../popups/popupField';
import { popupRegistry } from '../../popups/popupRegistry';
import type { MarkerDisplayRecord } from './displayRecords';
import { markerTooltipContent } from './markerHover';

export const CODE_MARKER_POPUP = 'code-marker-tooltip';

/** The markers whose range overlaps the block. */
export function markersOver(records: readonly MarkerDisplayRecord[], block: CodeBlock): MarkerDisplayRecord[] {
  return records.filter((record) => record.from < block.to && record.to > block.from);
}

/** What of the markers a card shows, to tell whether two cards draw the same. */
export function markersKey(records: readonly MarkerDisplayRecord[]): string {
  return records.map((record) => `${record.id}:${record.from}-${record.to}:${record.color}:${record.semantics}:${record.status ?? ''}`).join(' ');
}

interface Painted {
  readonly box: Box;
  readonly records: readonly MarkerDisplayRecord[];
}

/** The card whose code owns the popup now. */
let popupOwner: HTMLElement | null = null;

function paint(area: HTMLElement, code: HTMLElement, block: CodeBlock, records: readonly MarkerDisplayRecord[]): Painted[] {
  area.querySelector(':scope > .cm-codeblock-markers')?.remove();
  const layer = document.createElement('div');
  layer.className = 'cm-codeblock-markers';
  const origin = area.getBoundingClientRect();
  const codeTo = block.codeFrom + block.code.length;
  const painted: Painted[] = [];
  for (const record of records) {
    const from = Math.max(record.from, block.codeFrom) - block.codeFrom;
    const to = Math.min(record.to, codeTo) - block.codeFrom;
    const overlapping = records.filter((other) => other.from < record.to && other.to > record.from);
    for (const rect of rectsOfOffsets(code, from, to)) {
      const element = document.createElement('div');
      element.className = `cm-codeblock-marker cm-codeblock-marker-${record.semantics}`;
      element.dataset.markerIds = record.id;
      element.style.setProperty('--cm-marker-color', record.color);
      element.style.left = `${rect.left - origin.left + area.scrollLeft}px`;
      element.style.top = `${rect.top - origin.top}px`;
      element.style.width = `${rect.right - rect.left}px`;
      element.style.height = `${rect.bottom - rect.top}px`;
      layer.appendChild(element);
      painted.push({ box: rect, records: overlapping });
    }
  }
  area.prepend(layer);
  return painted;
}

function openPopup(view: EditorView, owner: HTMLElement, piece: Painted): void {
  const others = openPopups(view.state).filter((popup) => popup.id !== CODE_MARKER_POPUP);
  const records = piece.records.filter((record) => !others.some((popup) => popup.pos < record.to && (popup.end ?? popup.pos) >= record.from));
  const first = records[0];
  if (first === undefined) return closePopup(view, owner);
  popupOwner = owner;
  const stop = popupRegistry.subscribe((state) => {
    const entry = state.popups.find((popup) => popup.id === CODE_MARKER_POPUP);
    if (entry === undefined || entry.container.childElementCount > 0) return;
    entry.container.className += ' cm-marker-tooltip';
    entry.container.style.pointerEvents = 'none';
    entry.container.append(markerTooltipContent(records));
    stop();
  });
  hidePopup(view, CODE_MARKER_POPUP);
  showPopup(view, { id: CODE_MARKER_POPUP, kind: CODE_MARKER_POPUP, pos: first.from, above: true, getAnchorRect: () => piece.box });
}

function closePopup(view: EditorView, owner: HTMLElement): void {
  if (popupOwner !== owner) return;
  popupOwner = null;
  hidePopup(view, CODE_MARKER_POPUP);
}

/** Paints the markers after drawing and keeps them in place; the popup follows the pointer. */
export function attachCodeMarkers(view: EditorView, area: HTMLElement, code: HTMLElement, block: CodeBlock, records: readonly MarkerDisplayRecord[]): void {
  if (records.length === 0) return;
  let painted: Painted[] = [];
  let current: Painted | null = null;
  const repaint = () => {
    if (area.isConnected) painted = paint(area, code, block, records);
  };
  requestAnimationFrame(repaint);
  new ResizeObserver(() => requestAnimationFrame(repaint)).observe(code);
  area.addEventListener('mousemove', (event) => {
    const piece = painted.find(({ box }) => event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom) ?? null;
    if (piece === current) return;
    current = piece;
    if (piece === null) closePopup(view, area);
    else openPopup(view, area, piece);
  });
  area.addEventListener('mouseleave', () => {
    current = null;
    closePopup(view, area);
  });
}
