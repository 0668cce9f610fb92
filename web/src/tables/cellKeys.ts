// The keys of a cell: undo and redo, the marks, and the keys that move between cells, add a row at
// the end, delete an empty row or leave the grid for the text around it.

import { redo, undo } from '@codemirror/commands';
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { replaceRendered, toggleMarks } from './cellEdits';
import { addressAtPos, cellRow, editableCell, gridRow, mapOf, placeCaretInCell, renderedSelection } from './cellCaret';
import { forgetHeldSpaces, heldSpaceCount, writeCellEdit } from './cellInput';
import { cellStart, textElementOf } from './gridDom';
import { applyTableOperation } from './tableCommands';
import type { TableData } from './tableData';
import { tableAt } from './tableField';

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

export function onKeyDown(view: EditorView, event: KeyboardEvent): void {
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
      writeCellEdit(view, entry, address, { from: 0, to: map.source.length, insert: toggled.text }, 'input', cell.wrapper);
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
    forgetHeldSpaces();
    const doc = view.state.doc;
    const pos = data.to + 1 <= doc.length ? doc.lineAt(data.to + 1).from : data.to;
    view.dispatch({ selection: EditorSelection.cursor(pos) });
    view.focus();
    return;
  }
  const selection = renderedSelection(cell.text);
  const length = mapOf(data, address).rendered.length + heldSpaceCount(cell.element);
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
  if (key === 'Backspace' && collapsed && selection.from === 0 && heldSpaceCount(cell.element) === 0) {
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
