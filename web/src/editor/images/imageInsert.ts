// Inserting image lines at the caret: on a blank caret line in its place, else after the caret's line.

import { EditorSelection, type EditorState, type TransactionSpec } from '@codemirror/state';

export function insertImageLines(state: EditorState, markdown: readonly string[]): TransactionSpec {
  const text = markdown.join('\n');
  const range = state.selection.main;
  const line = state.doc.lineAt(range.head);
  if (range.empty && line.text.trim() === '') {
    const insert = `${text}\n`;
    return { changes: { from: line.from, to: line.to, insert }, selection: EditorSelection.cursor(line.from + insert.length), userEvent: 'input.paste', scrollIntoView: true };
  }
  const insert = `\n${text}\n`;
  return { changes: { from: line.to, insert }, selection: EditorSelection.cursor(line.to + insert.length), userEvent: 'input.paste', scrollIntoView: true };
}
