// The document the CSV grid writes into: the hidden editor's text, changed as the lines a change of
// cells touches, each change marked as the grid's own so that the grid is not redrawn from it.

import { Annotation, Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { CsvDocument } from '../csv/api';
import { documentText } from './documentText';

/** Marks a change the CSV grid wrote, which the grid already shows. */
export const gridEdit = Annotation.define<boolean>();

/** The grid's document over the view `view()` returns, or the loaded text while there is none. */
export function csvDocumentTarget(view: () => EditorView | null, loadedText: () => string): CsvDocument {
  return {
    get lineBreak() {
      return view()?.state.lineBreak ?? '\n';
    },
    text: () => {
      const current = view();
      return current === null ? loadedText() : documentText(current.state);
    },
    replaceAll: (text) => {
      const current = view();
      if (current !== null)
        current.dispatch({ changes: { from: 0, to: current.state.doc.length, insert: text }, annotations: [Transaction.addToHistory.of(false), gridEdit.of(true)] });
    },
    replaceLines: (from, to, text) => {
      const current = view();
      if (current === null || from >= to || to > current.state.doc.lines) return false;
      const lineBreak = current.state.lineBreak;
      const insert = lineBreak === '\n' ? text : text.split('\n').join(lineBreak);
      const changes = { from: current.state.doc.line(from + 1).from, to: current.state.doc.line(to).to, insert };
      current.dispatch({ changes, annotations: [Transaction.addToHistory.of(false), gridEdit.of(true)] });
      return true;
    },
  };
}
