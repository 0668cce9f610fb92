// The table extensions of a Markdown editor: the grid decorations, the keys that enter a table from
// the text, the empty-line guard under a table, the selection kept in step with a cell, the look.

import { EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, ViewPlugin } from '@codemirror/view';
import type { NavigateLink } from '../editor/markdown/linkClicks';
import { cellAt } from './gridDom';
import { placeCaretInCell } from './cellCaret';
import { attachGridEvents, installSelectionMirror } from './gridEvents';
import { revealRow, rowWindows } from './rowWindow';
import { hasUnescapedPipe } from './tableData';
import { tableAt, tablesField } from './tableField';
import { tableLinkFacet } from './tableLinks';
import { tableTheme } from './tableTheme';
import { gridEventsFacet } from './tableWidget';

/** The header cell (going down) or last-row cell (going up) under the caret's horizontal position. */
function enterTable(view: EditorView, down: boolean): boolean {
  const { main } = view.state.selection;
  if (!main.empty) return false;
  const line = view.state.doc.lineAt(main.head);
  const entry = down ? tableAt(view.state, line.to + 1) : line.from > 0 ? tableAt(view.state, line.from - 1) : null;
  if (entry === null || (down ? entry.data.from !== line.to + 1 : entry.data.to + 1 !== line.from)) return false;
  const { data } = entry;
  const row = down ? 'header' : data.rows.length === 0 ? 'header' : data.rows.length - 1;
  const x = view.coordsAtPos(main.head)?.left ?? 0;
  const wrapper = [...view.contentDOM.querySelectorAll<HTMLElement>('.cm-table-wrapper')].find((element) => {
    try {
      return view.posAtDOM(element) === data.from;
    } catch {
      return false;
    }
  });
  let col = 0;
  if (wrapper !== undefined) {
    if (row !== 'header') revealRow(wrapper, row);
    let best = Infinity;
    data.headers.forEach((_, index) => {
      const box = cellAt(wrapper, row, index)?.getBoundingClientRect();
      if (box === undefined) return;
      const distance = x < box.left ? box.left - x : x > box.right ? x - box.right : 0;
      if (distance < best) {
        best = distance;
        col = index;
      }
    });
  }
  placeCaretInCell(view, data.from, row, col, down ? 'start' : 'end');
  return true;
}

/** A text typed on the empty line right under a table starts a paragraph, not a new row. */
const emptyLineGuard = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged || !tr.isUserEvent('input.type')) return tr;
  let single: { from: number; to: number; text: string } | null = null;
  let count = 0;
  tr.changes.iterChanges((from, to, _fromB, _toB, inserted) => {
    count += 1;
    single = { from, to, text: inserted.toString() };
  });
  const change = single as { from: number; to: number; text: string } | null;
  if (count !== 1 || change === null || change.from !== change.to || change.text === '' || /[\r\n]/.test(change.text) || hasUnescapedPipe(change.text)) return tr;
  const line = tr.startState.doc.lineAt(change.from);
  if (line.length !== 0 || line.number === 1) return tr;
  const above = tr.startState.doc.line(line.number - 1);
  if (tableAt(tr.startState, above.to)?.data.to !== above.to) return tr;
  const insert = `\n${change.text}`;
  return { changes: { from: change.from, insert }, selection: EditorSelection.cursor(change.from + insert.length), userEvent: 'input.type', scrollIntoView: true };
});

const selectionMirror = ViewPlugin.fromClass(
  class {
    private readonly stop: () => void;

    constructor(view: EditorView) {
      this.stop = installSelectionMirror(view);
    }

    destroy() {
      this.stop();
    }
  },
);

export function tables(navigateLink: () => NavigateLink | undefined): Extension {
  return [
    tablesField,
    gridEventsFacet.of(attachGridEvents),
    tableLinkFacet.of(navigateLink),
    emptyLineGuard,
    keymap.of([
      { key: 'ArrowDown', run: (view) => enterTable(view, true) },
      { key: 'ArrowUp', run: (view) => enterTable(view, false) },
    ]),
    selectionMirror,
    rowWindows,
    tableTheme,
  ];
}

export { applyTableOperation, hasCustomWidths, resetColumnWidths } from './tableCommands';
export { tableAt } from './tableField';
