// The events of a drawn grid, each handed to the part that turns it into edits or moves: input and
// keys (cellInput, cellKeys), copy and cut (cellCopy), the right-click menu (cellMenu), column
// widths (columnResize), the "⋮" button (rowOptions), marker tooltips (markerTooltip); a drag
// across cells and a click on a link are handled here. The caret helpers live in cellCaret.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { isEditorContextMenuOpen } from '../editor/contextMenu/contextMenuStore';
import { editableCell, entryOf, mirrorSelection, type CellAddress } from './cellCaret';
import { copyText } from './cellCopy';
import { deleteInCell, dropHeldSpaces, holdingSpaces, insertText, onBeforeInput, onCompositionEnd, onCompositionStart } from './cellInput';
import { onKeyDown } from './cellKeys';
import { cellMenu } from './cellMenu';
import { resetColumnWidth, startResize } from './columnResize';
import { cellOf, cellRange, cellStart } from './gridDom';
import { showMarkerTooltip } from './markerTooltip';
import { showRowOptions } from './rowOptions';
import { navigateFromTable } from './tableLinks';

/** Attaches the grid's events to its wrapper (once; the handlers read the widget shown now). */
export function attachGridEvents(wrapper: HTMLElement, view: EditorView): void {
  let dragStart: CellAddress | null = null;
  wrapper.addEventListener('beforeinput', (event) => onBeforeInput(view, event));
  wrapper.addEventListener('keydown', (event) => onKeyDown(view, event));
  wrapper.addEventListener('compositionstart', (event) => onCompositionStart(view, event));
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
    showRowOptions(view, wrapper, found?.element ?? null);
  });
  wrapper.addEventListener('focusout', (event) => {
    const leaving = event.target instanceof Node ? cellOf(event.target) : null;
    if (leaving !== null) dropHeldSpaces(view, wrapper, leaving);
    const next = event.relatedTarget instanceof Node ? event.relatedTarget : null;
    if (next === null || !wrapper.contains(next)) {
      wrapper.querySelector('.cm-table-cell-active')?.classList.remove('cm-table-cell-active');
      showRowOptions(view, wrapper, null);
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
    if (resetColumnWidth(view, wrapper, target)) event.preventDefault();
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
    if (wrapper !== null && !holdingSpaces()) mirrorSelection(view, wrapper);
  };
  document.addEventListener('selectionchange', onChange);
  return () => document.removeEventListener('selectionchange', onChange);
}
