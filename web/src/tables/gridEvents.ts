// What the user does in a drawn grid, turned into edits of the table's source: typing, pasting,
// deleting and composing in a cell, the keys that move between cells, copying cells as
// tab-separated text, dragging column widths, the cell's right-click menu and the "⋮" button.

import { redo, undo } from '@codemirror/commands';
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { writeClipboardText } from '../chat/clipboard';
import { useTableLayoutsStore, type ColumnWidths } from '../documents/tableLayoutsStore';
import { hostPathFacet } from '../editor/hostPathFacet';
import { isEditorContextMenuOpen, openEditorContextMenu, type ContextMenuItem, type ContextMenuSection } from '../editor/contextMenu/contextMenuStore';
import { openInsertMenu } from '../insertMenu/insertMenuStore';
import { markerTooltipContent } from '../markers/display/markerHover';
import { hidePopup, openPopups, showPopup } from '../popups/popupField';
import { popupRegistry } from '../popups/popupRegistry';
import { cellMapOf } from './cellInline';
import { cellsAsTsv, deleteAt, escapeCellText, pastedCellText, renderedPosition, replaceRendered, toggleMarks, type CellMap, type DeleteKind, type SourceEdit } from './cellEdits';
import { applyWidths, cellAt, cellOf, cellRange, cellStart, MIN_COLUMN_WIDTH, textElementOf } from './gridDom';
import { navigateFromTable } from './tableLinks';
import { applyTableOperation, gridAddressAt, hasCustomWidths, resetColumnWidths } from './tableCommands';
import { cellText, parseTableLines, type CellRow, type TableData } from './tableData';
import { tableAt, tablesOf, type TableEntry } from './tableField';
import { minimalChange, TABLE_OPERATIONS, writeTable } from './tableOperations';
import { widgetOf } from './tableWidget';

interface CellAddress {
  readonly row: CellRow;
  readonly col: number;
}

/** Spaces typed at the end of a cell, not yet in the source; they go in with the next typed text. */
let heldSpaces: { element: HTMLElement; count: number } | null = null;

const gridRow = (row: CellRow): number => (row === 'header' ? 0 : row + 1);
const cellRow = (grid: number): CellRow => (grid === 0 ? 'header' : grid - 1);

/** The table a wrapper shows now, as the editor state holds it. */
function entryOf(view: EditorView, wrapper: HTMLElement): TableEntry | null {
  const widget = widgetOf(wrapper);
  if (widget === undefined) return null;
  let pos: number;
  try {
    pos = view.posAtDOM(wrapper);
  } catch {
    return null;
  }
  return tablesOf(view.state).find(({ data }) => data.from === pos) ?? tableAt(view.state, pos);
}

function mapOf(data: TableData, { row, col }: CellAddress): CellMap {
  return cellMapOf(cellText(data, row, col), row !== 'header');
}

/** The offset of a DOM point in a cell's rendered text. */
function renderedOffset(text: HTMLElement, node: Node, offset: number): number {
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

function renderedSelection(text: HTMLElement): { from: number; to: number } | null {
  const selection = document.getSelection();
  if (selection === null || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  const a = renderedOffset(text, range.startContainer, range.startOffset);
  const b = renderedOffset(text, range.endContainer, range.endOffset);
  return { from: Math.min(a, b), to: Math.max(a, b) };
}

function setRenderedSelection(text: HTMLElement, from: number, to: number): void {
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
  const range = document.createRange();
  range.setStart(startNode, startOffset);
  range.setEnd(endNode, endOffset);
  const selection = document.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

function focusTarget(cell: HTMLElement): HTMLElement {
  return cell.tagName === 'TH' ? (textElementOf(cell) ?? cell) : cell;
}

function wrapperAt(view: EditorView, tableFrom: number): HTMLElement | null {
  for (const wrapper of view.contentDOM.querySelectorAll<HTMLElement>('.cm-table-wrapper')) {
    const entry = entryOf(view, wrapper);
    if (entry !== null && entry.data.from === tableFrom) return wrapper;
  }
  return null;
}

/** Puts the caret into a cell of the table starting at `tableFrom`: at a source offset, its start, its end, or its whole text selected. */
export function placeCaretInCell(view: EditorView, tableFrom: number, row: CellRow, col: number, where: number | 'start' | 'end' | 'all'): void {
  const wrapper = wrapperAt(view, tableFrom);
  const entry = wrapper === null ? null : entryOf(view, wrapper);
  const cell = wrapper === null ? null : cellAt(wrapper, row, col);
  if (entry === null || cell === null) return;
  const text = textElementOf(cell);
  if (text === null) return;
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
  mirrorSelection(view, wrapper!);
  cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

/** Writes an edit of one cell's source; the caret goes after the inserted text. */
function writeCellEdit(view: EditorView, entry: TableEntry, address: CellAddress, edit: SourceEdit, userEvent: string): void {
  const { data } = entry;
  const source = cellText(data, address.row, address.col);
  const start = cellStart(data, address.row, address.col);
  const caret = edit.from + edit.insert.length;
  if (start < 0) {
    // The row's source lacks this cell: the table is written anew with it.
    const cells = [data.headers, ...data.rows].map((row) => [...row]);
    cells[gridRow(address.row)]![address.col] = source.slice(0, edit.from) + edit.insert + source.slice(edit.to);
    const after = writeTable({ cells, alignments: data.alignments });
    const change = minimalChange(view.state.sliceDoc(data.from, data.to), after, data.from);
    if (change === null) return;
    const next = parseTableLines(after.split('\n'), data.from);
    view.dispatch({ changes: change, selection: EditorSelection.cursor(cellStart(next, address.row, address.col) + caret), userEvent });
  } else if (source === '' && edit.insert !== '') {
    // An empty cell's blanks give way to the text, so that it reads `| text |`.
    const line = view.state.doc.lineAt(start);
    const rest = line.text.slice(start - line.from);
    let end = 0;
    while (end < rest.length && rest[end] !== '|') end += rest[end] === '\\' ? 2 : 1;
    const pieceFrom = start > line.from && view.state.sliceDoc(start - 1, start) === ' ' ? start - 1 : start;
    const insert = `${pieceFrom < start ? ' ' : ''}${edit.insert} `;
    view.dispatch({ changes: { from: pieceFrom, to: start + end, insert }, selection: EditorSelection.cursor(start + edit.insert.length), userEvent });
  } else {
    const from = start + edit.from;
    view.dispatch({ changes: { from, to: start + edit.to, insert: edit.insert }, selection: EditorSelection.cursor(from + edit.insert.length), userEvent });
  }
  placeCaretInCell(view, data.from, address.row, address.col, caret);
}

function editableCell(view: EditorView, target: EventTarget | null): { wrapper: HTMLElement; entry: TableEntry; address: CellAddress; element: HTMLElement; text: HTMLElement } | null {
  if (!(target instanceof Node)) return null;
  const found = cellOf(target);
  const wrapper = found?.element.closest<HTMLElement>('.cm-table-wrapper') ?? null;
  if (found === null || wrapper === null || view.state.readOnly) return null;
  const entry = entryOf(view, wrapper);
  const text = textElementOf(found.element);
  if (entry === null || text === null) return null;
  return { wrapper, entry, address: { row: found.row, col: found.col }, element: found.element, text };
}

function insertText(view: EditorView, cell: NonNullable<ReturnType<typeof editableCell>>, raw: string, pasted: boolean): void {
  const selection = renderedSelection(cell.text) ?? { from: 0, to: 0 };
  const map = mapOf(cell.entry.data, cell.address);
  const atEnd = selection.from === selection.to && selection.from >= map.rendered.length;
  const insert = pasted ? pastedCellText(raw) : escapeCellText(raw);
  if (!pasted && insert.trim() === '' && insert !== '') {
    // A space at the start of a cell is dropped; one at its end waits for the text after it.
    if (map.rendered.length === 0 || (selection.from === 0 && selection.to === 0)) return;
    if (atEnd) {
      const count = (heldSpaces?.element === cell.element ? heldSpaces.count : 0) + insert.length;
      heldSpaces = { element: cell.element, count };
      cell.text.append(document.createTextNode(' '.repeat(insert.length)));
      setRenderedSelection(cell.text, map.rendered.length + count, map.rendered.length + count);
      return;
    }
  }
  const held = heldSpaces?.element === cell.element && atEnd ? ' '.repeat(heldSpaces.count) : '';
  heldSpaces = null;
  const renderedTo = Math.min(selection.to, map.rendered.length);
  writeCellEdit(view, cell.entry, cell.address, replaceRendered(map, Math.min(selection.from, map.rendered.length), renderedTo, held + insert), pasted ? 'input.paste' : 'input.type');
}

function deleteInCell(view: EditorView, cell: NonNullable<ReturnType<typeof editableCell>>, kind: DeleteKind | 'range'): void {
  if (heldSpaces?.element === cell.element && kind === 'backward') {
    heldSpaces.count -= 1;
    const map = mapOf(cell.entry.data, cell.address);
    const last = cell.text.lastChild;
    if (last?.nodeType === Node.TEXT_NODE && last.nodeValue !== null && last.nodeValue.endsWith(' ')) last.nodeValue = last.nodeValue.slice(0, -1);
    if (heldSpaces.count <= 0) heldSpaces = null;
    const end = map.rendered.length + (heldSpaces?.count ?? 0);
    setRenderedSelection(cell.text, end, end);
    return;
  }
  const selection = renderedSelection(cell.text);
  if (selection === null) return;
  const map = mapOf(cell.entry.data, cell.address);
  const edit =
    selection.from !== selection.to
      ? replaceRendered(map, selection.from, Math.min(selection.to, map.rendered.length), '')
      : kind === 'range'
        ? null
        : deleteAt(map, selection.from, kind);
  if (edit !== null) writeCellEdit(view, cell.entry, cell.address, edit, 'delete');
}

/** The cells between two addresses, as a rectangle of texts. */
function cellBlock(data: TableData, a: CellAddress, b: CellAddress): string[][] {
  const rows = [data.headers, ...data.rows];
  const top = Math.min(gridRow(a.row), gridRow(b.row));
  const bottom = Math.max(gridRow(a.row), gridRow(b.row));
  const left = Math.min(a.col, b.col);
  const right = Math.max(a.col, b.col);
  return rows.slice(top, bottom + 1).map((row) => row.slice(left, right + 1).map((text) => text));
}

/** The cell whose source holds `pos`, by its grid address. */
function addressAtPos(data: TableData, pos: number): CellAddress {
  const { row, col } = gridAddressAt(data, pos);
  return { row: cellRow(row), col };
}

/** The editor selection as cells, when it spans more than one cell of this table. */
function selectedCells(view: EditorView, data: TableData): string[][] | null {
  const { from, to } = view.state.selection.main;
  if (from === to || from < data.from || to > data.to) return null;
  const a = addressAtPos(data, from);
  const b = addressAtPos(data, to);
  if (a.row === b.row && a.col === b.col) return null;
  return cellBlock(data, a, b);
}

/** The editor selection follows the caret and selection inside a cell. */
function mirrorSelection(view: EditorView, wrapper: HTMLElement): void {
  const active = document.activeElement;
  const cell = active instanceof HTMLElement ? cellOf(active) : null;
  if (cell === null || !wrapper.contains(cell.element)) return;
  const entry = entryOf(view, wrapper);
  const text = textElementOf(cell.element);
  const selection = text === null ? null : renderedSelection(text);
  if (entry === null || selection === null) return;
  const start = cellStart(entry.data, cell.row, cell.col);
  if (start < 0) return;
  const map = mapOf(entry.data, cell);
  const range = cellRange(entry.data, cell.row, cell.col);
  const limit = range.to > range.from ? range.to : start;
  const anchor = Math.min(limit, start + replaceRendered(map, selection.from, selection.from, '').from);
  const head = Math.min(limit, start + (selection.to === selection.from ? anchor - start : replaceRendered(map, selection.from, Math.min(selection.to, map.rendered.length), '').to));
  const main = view.state.selection.main;
  if (main.anchor === anchor && main.head === head) return;
  view.dispatch({ selection: EditorSelection.range(anchor, head) });
}

function moveToCell(view: EditorView, data: TableData, row: number, col: number, where: 'start' | 'end' | 'all'): void {
  placeCaretInCell(view, data.from, cellRow(row), col, where);
}

/** Leaves the grid for the text line after (or before) it, at a horizontal position. */
function leaveGrid(view: EditorView, data: TableData, down: boolean, x: number | null): void {
  const doc = view.state.doc;
  const target = down ? (data.to + 1 <= doc.length ? doc.lineAt(data.to + 1) : null) : data.from > 0 ? doc.lineAt(data.from - 1) : null;
  let pos = target === null ? (down ? data.to : data.from) : target.from;
  if (target !== null && x !== null) {
    const coords = view.coordsAtPos(target.from);
    const at = coords === null ? null : view.posAtCoords({ x, y: (coords.top + coords.bottom) / 2 });
    if (at !== null && at >= target.from && at <= target.to) pos = at;
  }
  if (target === null && down) {
    view.dispatch({ changes: { from: doc.length, insert: '\n' }, selection: EditorSelection.cursor(doc.length + 1), userEvent: 'input' });
  } else {
    view.dispatch({ selection: EditorSelection.cursor(pos), scrollIntoView: true });
  }
  view.focus();
}

function caretRect(): DOMRect | null {
  const selection = document.getSelection();
  if (selection === null || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0).cloneRange();
  range.collapse(false);
  const rects = range.getClientRects();
  return rects.length > 0 ? rects[rects.length - 1]! : null;
}

/** Whether the caret is on the first (or last) visual line of the cell. */
function onEdgeLine(cell: HTMLElement, first: boolean): boolean {
  const caret = caretRect();
  if (caret === null) return true;
  const text = textElementOf(cell) ?? cell;
  const rects = text.getClientRects();
  if (rects.length === 0) return true;
  const edge = first ? rects[0]! : rects[rects.length - 1]!;
  return first ? caret.top < edge.top + edge.height / 2 + 1 : caret.bottom > edge.bottom - edge.height / 2 - 1;
}

function onKeyDown(view: EditorView, event: KeyboardEvent): void {
  const cell = editableCell(view, event.target);
  if (cell === null) return;
  const { entry, address } = cell;
  const { data } = entry;
  const primary = event.ctrlKey || event.metaKey;
  const key = event.key;
  const lower = key.toLowerCase();
  const row = gridRow(address.row);
  const rows = data.rows.length + 1;
  const cols = data.headers.length;
  const done = () => {
    event.preventDefault();
    event.stopPropagation();
  };
  if (primary && !event.altKey) {
    if (lower === 'z' || lower === 'y') {
      done();
      if (lower === 'y' || event.shiftKey) redo(view);
      else undo(view);
      const head = view.state.selection.main.head;
      const after = tableAt(view.state, head);
      if (after !== null) {
        const target = addressAtPos(after.data, head);
        const start = cellStart(after.data, target.row, target.col);
        placeCaretInCell(view, after.data.from, target.row, target.col, start < 0 ? 'end' : head - start);
      } else view.focus();
      return;
    }
    if ((lower === 'b' || lower === 'i' || lower === 'e') && !event.shiftKey) {
      const selection = renderedSelection(cell.text);
      if (selection === null || selection.from === selection.to) return;
      done();
      const map = mapOf(data, address);
      const range = replaceRendered(map, selection.from, Math.min(selection.to, map.rendered.length), '');
      const mark = lower === 'b' ? '**' : lower === 'i' ? '_' : '`';
      const toggled = toggleMarks(map.source, range.from, range.to, mark);
      writeCellEdit(view, entry, address, { from: 0, to: map.source.length, insert: toggled.text }, 'input');
      return;
    }
    return;
  }
  if (key === 'Tab') {
    done();
    const index = row * cols + address.col + (event.shiftKey ? -1 : 1);
    if (index < 0 || index >= rows * cols) return;
    moveToCell(view, data, Math.floor(index / cols), index % cols, 'all');
    return;
  }
  if (key === 'Enter') {
    done();
    if (event.shiftKey) {
      if (row > 0) moveToCell(view, data, row - 1, address.col, 'all');
      return;
    }
    if (row + 1 < rows) moveToCell(view, data, row + 1, address.col, 'all');
    else {
      const start = cellStart(data, address.row, address.col);
      applyTableOperation(view, start < 0 ? data.lineStarts[data.lineStarts.length - 1]! : start, { type: 'insert-row', where: 'below' });
    }
    return;
  }
  if (key === 'Escape') {
    done();
    heldSpaces = null;
    const doc = view.state.doc;
    const pos = data.to + 1 <= doc.length ? doc.lineAt(data.to + 1).from : data.to;
    view.dispatch({ selection: EditorSelection.cursor(pos) });
    view.focus();
    return;
  }
  const selection = renderedSelection(cell.text);
  const length = mapOf(data, address).rendered.length + (heldSpaces?.element === cell.element ? heldSpaces.count : 0);
  const collapsed = selection !== null && selection.from === selection.to;
  if (key === 'ArrowRight' && collapsed && selection.to >= length && !event.shiftKey) {
    const index = row * cols + address.col + 1;
    if (index < rows * cols) {
      done();
      moveToCell(view, data, Math.floor(index / cols), index % cols, 'start');
    }
    return;
  }
  if (key === 'ArrowLeft' && collapsed && selection.from === 0 && !event.shiftKey) {
    const index = row * cols + address.col - 1;
    if (index >= 0) {
      done();
      moveToCell(view, data, Math.floor(index / cols), index % cols, 'end');
    }
    return;
  }
  if ((key === 'ArrowDown' || key === 'ArrowUp') && !event.shiftKey && !event.altKey) {
    const down = key === 'ArrowDown';
    if (!onEdgeLine(cell.element, !down)) return;
    done();
    const next = row + (down ? 1 : -1);
    if (next >= 0 && next < rows) moveToCell(view, data, next, address.col, down ? 'start' : 'end');
    else leaveGrid(view, data, down, caretRect()?.left ?? null);
    return;
  }
  if (key === 'Backspace' && collapsed && selection.from === 0 && heldSpaces?.element !== cell.element) {
    done();
    const emptyRow = address.row !== 'header' && address.col === 0 && (data.rows[address.row] ?? []).every((text) => text === '');
    if (emptyRow) {
      const start = data.lineStarts[row + 1]!;
      const line = view.state.doc.lineAt(start);
      view.dispatch({ changes: { from: line.from - 1, to: line.to }, userEvent: 'delete' });
      moveToCell(view, data, row - 1, cols - 1, 'end');
    } else if (row * cols + address.col > 0) {
      const index = row * cols + address.col - 1;
      moveToCell(view, data, Math.floor(index / cols), index % cols, 'end');
    }
    return;
  }
  // Any other key stays with the cell.
  event.stopPropagation();
}

function onBeforeInput(view: EditorView, event: InputEvent): void {
  const cell = editableCell(view, event.target);
  if (cell === null) {
    if (event.target instanceof Node && cellOf(event.target) !== null) event.preventDefault();
    return;
  }
  if (event.inputType === 'insertCompositionText') return;
  event.preventDefault();
  if (isEditorContextMenuOpen()) return;
  switch (event.inputType) {
    case 'insertText':
    case 'insertReplacementText':
      insertText(view, cell, event.data ?? event.dataTransfer?.getData('text/plain') ?? '', false);
      return;
    case 'insertFromPaste':
    case 'insertFromDrop':
      insertText(view, cell, event.dataTransfer?.getData('text/plain') ?? event.data ?? '', true);
      return;
    case 'deleteContentBackward':
      deleteInCell(view, cell, 'backward');
      return;
    case 'deleteContentForward':
      deleteInCell(view, cell, 'forward');
      return;
    case 'deleteWordBackward':
      deleteInCell(view, cell, 'word-backward');
      return;
    case 'deleteWordForward':
      deleteInCell(view, cell, 'word-forward');
      return;
    case 'deleteByCut':
    case 'deleteContent':
    case 'deleteByDrag':
      deleteInCell(view, cell, 'range');
      return;
    default:
  }
}

/** The rendered text before a composition, to find what the composition changed. */
const composing = new WeakMap<HTMLElement, string>();

function onCompositionEnd(view: EditorView, event: CompositionEvent): void {
  const cell = editableCell(view, event.target);
  if (cell === null) return;
  const map = mapOf(cell.entry.data, cell.address);
  const before = composing.get(cell.element) ?? map.rendered;
  composing.delete(cell.element);
  const after = cell.text.textContent ?? '';
  const change = minimalChange(before, after);
  if (change === null) return;
  const to = Math.min(change.to, map.rendered.length);
  writeCellEdit(view, cell.entry, cell.address, replaceRendered(map, Math.min(change.from, map.rendered.length), to, escapeCellText(change.insert)), 'input.type.compose');
}

function copyText(view: EditorView, cell: NonNullable<ReturnType<typeof editableCell>> | null, data: TableData): string {
  const block = selectedCells(view, data);
  if (block !== null) return cellsAsTsv(block);
  const selected = document.getSelection()?.toString() ?? '';
  if (selected !== '') return selected;
  return cell === null ? '' : cellText(data, cell.address.row, cell.address.col);
}

function cellMenu(view: EditorView, wrapper: HTMLElement, event: MouseEvent): void {
  const cell = editableCell(view, event.target);
  const entry = entryOf(view, wrapper);
  if (entry === null) return;
  event.preventDefault();
  if (cell !== null) {
    const selection = renderedSelection(cell.text);
    const inside = selection !== null && selection.from !== selection.to && (document.getSelection()?.containsNode(event.target as Node, true) ?? false);
    if (!inside) {
      focusTarget(cell.element).focus({ preventScroll: true });
      const point = document.caretPositionFromPoint?.(event.clientX, event.clientY);
      if (point !== null && point !== undefined && cell.text.contains(point.offsetNode)) {
        const at = renderedOffset(cell.text, point.offsetNode, point.offset);
        setRenderedSelection(cell.text, at, at);
      }
      mirrorSelection(view, wrapper);
    }
  }
  const hasSelection = cell !== null && (renderedSelection(cell.text)?.from ?? 0) !== (renderedSelection(cell.text)?.to ?? 0);
  const pos = view.state.selection.main.head;
  const sections: ContextMenuSection[] = [
    {
      key: 'clipboard',
      items: [
        { key: 'copy', label: 'Copy', icon: 'clipboard-check', disabled: false, danger: false, run: () => void writeClipboardText(copyText(view, cell, entry.data)).catch(() => undefined) },
        {
          key: 'cut',
          label: 'Cut',
          icon: 'eraser',
          disabled: !hasSelection || view.state.readOnly,
          danger: false,
          run: () => {
            if (cell === null) return;
            void writeClipboardText(document.getSelection()?.toString() ?? '').catch(() => undefined);
            deleteInCell(view, cell, 'range');
          },
        },
      ],
    },
  ];
  if (!view.state.readOnly) {
    const items: ContextMenuItem[] = TABLE_OPERATIONS.map((entry) => ({ key: entry.key, label: entry.label, icon: entry.icon, disabled: false, danger: entry.danger, run: () => void applyTableOperation(view, pos, entry.op) }));
    if (hasCustomWidths(view, pos)) items.push({ key: 'reset-widths', label: 'Reset column widths', icon: 'table', disabled: false, danger: false, run: () => void resetColumnWidths(view, pos) });
    sections.push({ key: 'table', items });
  }
  openEditorContextMenu({ view, x: event.clientX, y: event.clientY, context: 'cell', sections });
}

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

function startResize(view: EditorView, wrapper: HTMLElement, handle: HTMLElement, event: PointerEvent): void {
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

/** Re-applies the stored widths to every grid of the view. */
export function reapplyAllWidths(view: EditorView): void {
  for (const wrapper of view.contentDOM.querySelectorAll<HTMLElement>('.cm-table-wrapper')) widgetOf(wrapper)?.reapplyWidths(wrapper, view);
}

function showKebab(view: EditorView, wrapper: HTMLElement, cellElement: HTMLElement | null): void {
  let button = wrapper.querySelector<HTMLButtonElement>(':scope > .cm-table-row-options');
  if (cellElement === null || view.state.readOnly) {
    button?.remove();
    return;
  }
  if (button === null) {
    button = document.createElement('button');
    button.type = 'button';
    button.className = 'cm-table-row-options';
    button.textContent = '⋮';
    button.setAttribute('aria-label', 'Table options');
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const target = wrapper.querySelector<HTMLElement>('.cm-table-cell-active') ?? null;
      const pos = view.state.selection.main.head;
      openInsertMenu(view, {
        pos,
        slashFrom: null,
        source: 'plus',
        tableContext: true,
        getAnchorRect: target === null ? undefined : () => target.getBoundingClientRect(),
        resetColumnWidths: hasCustomWidths(view, pos) ? () => resetColumnWidths(view, pos) : undefined,
      });
    });
    wrapper.appendChild(button);
  }
  const row = cellElement.closest('tr');
  const box = wrapper.getBoundingClientRect();
  const rowBox = row?.getBoundingClientRect();
  button.style.top = `${(rowBox?.top ?? box.top) - box.top + ((rowBox?.height ?? 24) - 20) / 2}px`;
}

export const TABLE_MARKER_POPUP = 'table-marker-tooltip';

/** The grid whose cell owns the marker tooltip now. */
let tooltipOwner: HTMLElement | null = null;

function showMarkerTooltip(view: EditorView, wrapper: HTMLElement, element: HTMLElement | null): void {
  const widget = widgetOf(wrapper);
  const ids = element?.dataset.markerIds?.split(' ') ?? [];
  const records = widget?.spec.markers.filter((record) => ids.includes(record.id)) ?? [];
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

/** Attaches the grid's events to its wrapper (once; the handlers read the widget shown now). */
export function attachGridEvents(wrapper: HTMLElement, view: EditorView): void {
  let dragStart: CellAddress | null = null;
  wrapper.addEventListener('beforeinput', (event) => onBeforeInput(view, event));
  wrapper.addEventListener('keydown', (event) => onKeyDown(view, event));
  wrapper.addEventListener('compositionstart', (event) => {
    const cell = editableCell(view, event.target);
    if (cell !== null) composing.set(cell.element, mapOf(cell.entry.data, cell.address).rendered);
  });
  wrapper.addEventListener('compositionend', (event) => onCompositionEnd(view, event));
  wrapper.addEventListener('paste', (event) => {
    const cell = editableCell(view, event.target);
    if (cell === null) return;
    event.preventDefault();
    if (!isEditorContextMenuOpen()) insertText(view, cell, event.clipboardData?.getData('text/plain') ?? '', true);
  });
  wrapper.addEventListener('copy', (event) => {
    const entry = entryOf(view, wrapper);
    if (entry === null) return;
    const cell = editableCell(view, event.target);
    const text = copyText(view, cell, entry.data);
    if (text === '') return;
    event.preventDefault();
    event.clipboardData?.setData('text/plain', text);
  });
  wrapper.addEventListener('cut', (event) => {
    const cell = editableCell(view, event.target);
    if (cell === null) return;
    event.preventDefault();
    event.clipboardData?.setData('text/plain', document.getSelection()?.toString() ?? '');
    deleteInCell(view, cell, 'range');
  });
  wrapper.addEventListener('contextmenu', (event) => cellMenu(view, wrapper, event));
  wrapper.addEventListener('focusin', (event) => {
    const found = event.target instanceof Node ? cellOf(event.target) : null;
    wrapper.querySelector('.cm-table-cell-active')?.classList.remove('cm-table-cell-active');
    found?.element.classList.add('cm-table-cell-active');
    showKebab(view, wrapper, found?.element ?? null);
  });
  wrapper.addEventListener('focusout', (event) => {
    const leaving = event.target instanceof Node ? cellOf(event.target) : null;
    if (heldSpaces !== null && leaving !== null && heldSpaces.element === leaving.element) {
      heldSpaces = null;
      const entry = entryOf(view, wrapper);
      const widget = widgetOf(wrapper);
      const text = textElementOf(leaving.element);
      if (entry !== null && widget !== undefined && text !== null) text.textContent = mapOf(entry.data, leaving).rendered;
    }
    const next = event.relatedTarget instanceof Node ? event.relatedTarget : null;
    if (next === null || !wrapper.contains(next)) {
      wrapper.querySelector('.cm-table-cell-active')?.classList.remove('cm-table-cell-active');
      showKebab(view, wrapper, null);
    }
  });
  wrapper.addEventListener('pointerdown', (event) => {
    const target = event.target instanceof HTMLElement ? event.target : null;
    if (target?.classList.contains('cm-table-col-resize') === true) {
      startResize(view, wrapper, target, event);
      return;
    }
    const found = target === null ? null : cellOf(target);
    dragStart = found === null || event.button !== 0 ? null : { row: found.row, col: found.col };
  });
  wrapper.addEventListener('pointermove', (event) => {
    if (dragStart === null || (event.buttons & 1) === 0) return;
    const over = cellOf(document.elementFromPoint(event.clientX, event.clientY));
    const entry = entryOf(view, wrapper);
    if (over === null || entry === null || (over.row === dragStart.row && over.col === dragStart.col)) return;
    // Across cells the editor selection runs from the start cell to the end cell.
    const a = cellStart(entry.data, dragStart.row, dragStart.col);
    const endRange = cellRange(entry.data, over.row, over.col);
    const b = endRange.to > endRange.from ? endRange.to : cellStart(entry.data, over.row, over.col);
    if (a >= 0 && b >= 0) view.dispatch({ selection: EditorSelection.range(a, b) });
  });
  wrapper.addEventListener('pointerup', () => void (dragStart = null));
  let hovered: HTMLElement | null = null;
  wrapper.addEventListener('mouseover', (event) => {
    const element = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-marker-ids]') : null;
    if (element === hovered) return;
    hovered = element;
    showMarkerTooltip(view, wrapper, element);
  });
  wrapper.addEventListener('mouseleave', () => {
    hovered = null;
    showMarkerTooltip(view, wrapper, null);
  });
  wrapper.addEventListener('dblclick', (event) => {
    const target = event.target instanceof HTMLElement ? event.target : null;
    if (target?.classList.contains('cm-table-col-resize') !== true) return;
    const entry = entryOf(view, wrapper);
    if (entry === null) return;
    event.preventDefault();
    const widths = startWidths(view, wrapper, entry);
    widths[Number(target.dataset.col)] = null;
    storeWidths(view, entry, widths);
    widgetOf(wrapper)?.reapplyWidths(wrapper, view);
  });
  wrapper.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest<HTMLAnchorElement>('a.cm-md-link') : null;
    if (link === null) return;
    event.preventDefault();
    const target = link.dataset.linkTarget;
    if (target !== undefined) navigateFromTable(view, target);
  });
}

/** While a cell has the focus, the editor selection follows the selection inside it. */
export function installSelectionMirror(view: EditorView): () => void {
  const onChange = () => {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || !view.contentDOM.contains(active)) return;
    const wrapper = active.closest<HTMLElement>('.cm-table-wrapper');
    if (wrapper !== null && heldSpaces === null) mirrorSelection(view, wrapper);
  };
  document.addEventListener('selectionchange', onChange);
  return () => document.removeEventListener('selectionchange', onChange);
}
