// Typing, pasting, deleting and composing in a cell, turned into edits of the cell's source. Spaces
// typed at the end of a cell are held back until the text after them comes.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { isEditorContextMenuOpen } from '../editor/contextMenu/contextMenuStore';
import { deleteAt, escapeCellText, pastedCellText, replaceRendered, type DeleteKind, type SourceEdit } from './cellEdits';
import { editableCell, entryOf, gridRow, mapOf, placeCaretInCell, renderedSelection, setRenderedSelection, type CellAddress, type EditableCell } from './cellCaret';
import { cellOf, cellStart, textElementOf } from './gridDom';
import { cellText, parseTableLines } from './tableData';
import type { TableEntry } from './tableField';
import { minimalChange, writeTable } from './tableOperations';
import { widgetOf } from './tableWidget';

/** Spaces typed at the end of a cell, not yet in the source; they go in with the next typed text. */
let heldSpaces: { element: HTMLElement; count: number } | null = null;

/** How many spaces are held at the end of this cell (0 when none). */
export function heldSpaceCount(element: HTMLElement): number {
  return heldSpaces?.element === element ? heldSpaces.count : 0;
}

/** Whether spaces are held in any cell (the selection inside it then runs ahead of the source). */
export function holdingSpaces(): boolean {
  return heldSpaces !== null;
}

export function forgetHeldSpaces(): void {
  heldSpaces = null;
}

/** The focus leaves a cell: its held spaces are dropped and its text drawn as the source holds it. */
export function dropHeldSpaces(view: EditorView, wrapper: HTMLElement, leaving: CellAddress & { readonly element: HTMLElement }): void {
  if (heldSpaces === null || heldSpaces.element !== leaving.element) return;
  heldSpaces = null;
  const entry = entryOf(view, wrapper);
  const widget = widgetOf(wrapper);
  const text = textElementOf(leaving.element);
  if (entry !== null && widget !== undefined && text !== null) text.textContent = mapOf(entry.data, leaving).rendered;
}

/** Writes an edit of one cell's source; the caret goes after the inserted text (in `wrapper`, the grid the cell is drawn in, when known). */
export function writeCellEdit(view: EditorView, entry: TableEntry, address: CellAddress, edit: SourceEdit, userEvent: string, wrapper: HTMLElement | null = null): void {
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
  placeCaretInCell(view, data.from, address.row, address.col, caret, wrapper);
}

export function insertText(view: EditorView, cell: EditableCell, raw: string, pasted: boolean): void {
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
  writeCellEdit(view, cell.entry, cell.address, replaceRendered(map, Math.min(selection.from, map.rendered.length), renderedTo, held + insert), pasted ? 'input.paste' : 'input.type', cell.wrapper);
}

export function deleteInCell(view: EditorView, cell: EditableCell, kind: DeleteKind | 'range'): void {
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
  if (edit !== null) writeCellEdit(view, cell.entry, cell.address, edit, 'delete', cell.wrapper);
}

export function onBeforeInput(view: EditorView, event: InputEvent): void {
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

export function onCompositionStart(view: EditorView, event: CompositionEvent): void {
  const cell = editableCell(view, event.target);
  if (cell !== null) composing.set(cell.element, mapOf(cell.entry.data, cell.address).rendered);
}

export function onCompositionEnd(view: EditorView, event: CompositionEvent): void {
  const cell = editableCell(view, event.target);
  if (cell === null) return;
  const map = mapOf(cell.entry.data, cell.address);
  const before = composing.get(cell.element) ?? map.rendered;
  composing.delete(cell.element);
  const after = cell.text.textContent ?? '';
  const change = minimalChange(before, after);
  if (change === null) return;
  const to = Math.min(change.to, map.rendered.length);
  writeCellEdit(view, cell.entry, cell.address, replaceRendered(map, Math.min(change.from, map.rendered.length), to, escapeCellText(change.insert)), 'input.type.compose', cell.wrapper);
}
