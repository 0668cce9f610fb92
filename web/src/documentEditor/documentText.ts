// The text an editor holds for its file: the lines of its document joined with the state's own line
// break. A CSV file's editor splits its lines at the file's own line end only (CR LF or LF), so the
// text it gives back keeps the file's line ends byte for byte.

import { EditorState, type Extension } from '@codemirror/state';
import type { HeldText } from '../stores/heldText';

/** The line break a CSV file's lines end with: CR LF when it has any, else LF. */
const csvLineBreakOf = (text: string): string => (text.includes('\r\n') ? '\r\n' : '\n');

/** The editor extension that keeps `text`'s line ends in a CSV file's document. */
export const csvLineEnds = (text: string): Extension => EditorState.lineSeparator.of(csvLineBreakOf(text));

/** The file's text of `state`. */
export const documentText = (state: EditorState): string => state.sliceDoc();

/** The file's text of `state`, read into a string only when wanted. */
export function heldDocumentText(state: EditorState): HeldText {
  const doc = state.doc;
  const lineBreak = state.lineBreak;
  if (lineBreak === '\n') return doc;
  return { length: doc.length + (doc.lines - 1) * (lineBreak.length - 1), toString: () => doc.sliceString(0, doc.length, lineBreak) };
}
