// The caret in a drawn cell: which table a wrapper shows and which cell an event is in, a cell's
// rendered selection read and set, the caret put into a cell from outside, and the editor selection
// kept in step with the selection inside a cell.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { cellMapOf } from './cellInline';
import { renderedPosition, replaceRendered, type CellMap } from './cellEdits';
import { cellAt, cellOf, cellRange, cellStart, textElementOf } from './gridDom';
import { cellText, gridAddressAt, type CellRow, type TableData } from './tableData';
import { revealRow } from './rowWindow';
import { tableAt, type TableEntry } from './tableField';
import { widgetOf } from './tableWidget';

export interface CellAddress {
  readonly row: CellRow;
  readonly col: number;
}

export const gridRow = (row: CellRow): number => (row === 'header' ? 0 : row + 1);
export const cellRow = (grid: number): CellRow => (grid === 0 ? 'header' : grid - 1);

/** The table a wrapper shows now, as the editor state holds it. */
export function entryOf(view: EditorView, wrapper: HTMLElement): TableEntry | null {
  const widget = widgetOf(wrapper);
  if (widget === undefined) return null;
  let pos: number;
  try {
    pos = view.posAtDOM(wrapper);
  } catch {
    return null;
  }
  return tableAt(view.state, pos);
}

export function mapOf(data: TableData, { row, col }: CellAddress): CellMap {
  return cellMapOf(cellText(data, row, col), row !== 'header');
}

/** The offset of a DOM point in a cell's rendered text. */
export function renderedOffset(text: HTMLElement, node: Node, offset: number): number {
  if (!text.contains(node)) {
    // A point before the text (the task box) or after it (the chip).
    const position = text.compareDocumentPosition(node);
    return position & Node.DOCUMENT_POSITION_PRECEDING ? 0 : (text.textContent ?? '').length;
  }
  const range = document.createRange();
  range.setStart(text, 0);
  range.setEnd(node, offset);
  return range.toString().length;
}

export function renderedSelection(text: HTMLElement): { from: number; to: number } | null {
  const selection = document.getSelection();
  if (selection === null || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  const a = renderedOffset(text, range.startContainer, range.startOffset);
  const b = renderedOffset(text, range.endContainer, range.endOffset);
  return { from: Math.min(a, b), to: Math.max(a, b) };
}

export function setRenderedSelection(text: HTMLElement, from: number, to: number): void {
  const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
  const point = (target: number): [Node, number] => {
    let seen = 0;
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const length = node.nodeValue?.length ?? 0;
      if (seen + length >= target) return [node, target - seen];
      seen += length;
    }
    return [text, text.childNodes.length];
  };
  walker.currentNode = text;
  const [startNode, startOffset] = point(from);
  walker.currentNode = text;
  const [endNode, endOffset] = point(to);
  // One call: clearing the selection and adding a range each make the browser bring its layout up to date.
  document.getSelection()?.setBaseAndExtent(startNode, startOffset, endNode, endOffset);
}

export function focusTarget(cell: HTMLElement): HTMLElement {
  return cell.tagName === 'TH' ? (textElementOf(cell) ?? cell) : cell;
}

/** The drawn grid of the table starting at `tableFrom`, with that table. */
function gridOf(view: EditorView, tableFrom: number, known: HTMLElement | null): { wrapper: HTMLElement; entry: TableEntry } | null {
  // The grid an edit was typed in is most often still the one that shows the table.
  if (known !== null && known.isConnected) {
    const entry = entryOf(view, known);
    if (entry !== null && entry.data.from === tableFrom) return { wrapper: known, entry };
  }
  for (const wrapper of view.contentDOM.querySelectorAll<HTMLElement>('.cm-table-wrapper')) {
    if (wrapper === known) continue;
    const entry = entryOf(view, wrapper);
    if (entry !== null && entry.data.from === tableFrom) return { wrapper, entry };
  }
  return null;
}

/**
 * Puts the caret into a cell of the table starting at `tableFrom`: at a source offset, its start, its
 * end, or its whole text selected. `known` is the grid the table was drawn in, when the caller knows it.
 */
export function placeCaretInCell(view: EditorView, tableFrom: number, row: CellRow, col: number, where: number | 'start' | 'end' | 'all', known: HTMLElement | null = null): void {
  const grid = gridOf(view, tableFrom, known);
  if (grid === null) return;
  const { wrapper, entry } = grid;
  if (row !== 'header') revealRow(wrapper, row);
  const cell = cellAt(wrapper, row, col);
  const text = cell === null ? null : textElementOf(cell);
  if (cell === null || text === null) return;
  focusTarget(cell).focus({ preventScroll: true });
  const map = mapOf(entry.data, { row, col });
  const length = map.rendered.length;
  if (where === 'all') setRenderedSelection(text, 0, length);
  else if (where === 'start') setRenderedSelection(text, 0, 0);
  else if (where === 'end') setRenderedSelection(text, length, length);
  else {
    const pos = renderedPosition(map, where);
    setRenderedSelection(text, pos, pos);
  }
  mirrorCell(view, entry, { row, col }, text, map);
  cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

export function editableCell(view: EditorView, target: EventTarget | null): { wrapper: HTMLElement; entry: TableEntry; address: CellAddress; element: HTMLElement; text: HTMLElement } | null {
  if (!(target instanceof Node)) return null;
  const found = cellOf(target);
  const wrapper = found?.element.closest<HTMLElement>('.cm-table-wrapper') ?? null;
  if (found === null || wrapper === null || view.state.readOnly) return null;
  const entry = entryOf(view, wrapper);
  const text = textElementOf(found.element);
  if (entry === null || text === null) return null;
  return { wrapper, entry, address: { row: found.row, col: found.col }, element: found.element, text };
}

export type EditableCell = NonNullable<ReturnType<typeof editableCell>>;

/** The cell whose source holds `pos`, by its grid address. */
export function addressAtPos(data: TableData, pos: number): CellAddress {
  const { row, col } = gridAddressAt(data, pos);
  return { row: cellRow(row), col };
}

/** The editor selection follows the caret and selection inside a cell. */
export function mirrorSelection(view: EditorView, wrapper: HTMLElement): void {
  const active = document.activeElement;
  const cell = active instanceof HTMLElement ? cellOf(active) : null;
  if (cell === null || !wrapper.contains(cell.element)) return;
  const entry = entryOf(view, wrapper);
  const text = textElementOf(cell.element);
  if (entry !== null && text !== null) mirrorCell(view, entry, cell, text, mapOf(entry.data, cell));
}

/** The editor selection follows the selection inside the text element of a cell of `entry`. */
function mirrorCell(view: EditorView, entry: TableEntry, cell: CellAddress, text: HTMLElement, map: CellMap): void {
  const selection = renderedSelection(text);
  if (selection === null) return;
  const start = cellStart(entry.data, cell.row, cell.col);
  if (start < 0) return;
  const range = cellRange(entry.data, cell.row, cell.col);
  const limit = range.to > range.from ? range.to : start;
  const anchor = Math.min(limit, start + replaceRendered(map, selection.from, selection.from, '').from);
  const head = Math.min(limit, start + (selection.to === selection.from ? anchor - start : replaceRendered(map, selection.from, Math.min(selection.to, map.rendered.length), '').to));
  const main = view.state.selection.main;
  if (main.anchor === anchor && main.head === head) return;
  view.dispatch({ selection: EditorSelection.range(anchor, head) });
}
