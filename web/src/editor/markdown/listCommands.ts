// The list keys of the Markdown editor as functions of the editor state: each answers the
// transaction to dispatch, or null when the key is not handled here (another binding then gets it).
// None of them acts inside a code block.

import { EditorSelection, type EditorState, type TransactionSpec } from '@codemirror/state';
import {
  firstMarkerOf,
  formatAt,
  formatAtLevel,
  markerForStyle,
  nestedFormatAfter,
  nextMarker,
  nextNumberingStyle,
  numberingStyleOf,
  parseListLine,
  parseStandaloneTaskLine,
  sameLevelRows,
  siblingRun,
  formatOfRun,
  type LineSource,
} from './listLine';
import { isInCodeBlock } from './codeBlocks';

/** The document's lines, numbered from 0. */
export function stateLines(state: EditorState): LineSource {
  return { count: state.doc.lines, text: (index) => state.doc.line(index + 1).text };
}

function caretLine(state: EditorState) {
  const range = state.selection.main;
  if (!range.empty) return null;
  const line = state.doc.lineAt(range.head);
  if (isInCodeBlock(state, line.from)) return null;
  return { line, head: range.head, row: line.number - 1 };
}

/** Enter on a list line: continues the list, or ends it on an empty item (with a blank line after the list). */
export function listEnter(state: EditorState): TransactionSpec | null {
  const at = caretLine(state);
  if (at === null) return null;
  const { line, head, row } = at;
  const parsed = parseListLine(line.text);
  if (parsed === null) return null;
  if (parsed.content.trim() === '') {
    const indent = parsed.indent === 0 ? '' : ' '.repeat(Math.max(0, parsed.indent - 2));
    // Text typed straight under an item would continue that item's paragraph in the file, whatever
    // the screen shows; the emptied line stays as the blank line that ends the item.
    const previous = line.number > 1 ? state.doc.line(line.number - 1).text : '';
    const replacement = previous.trim() === '' ? indent : `\n${indent}`;
    return {
      changes: { from: line.from, to: line.to, insert: replacement },
      selection: EditorSelection.cursor(line.from + replacement.length),
      scrollIntoView: true,
      userEvent: 'input',
    };
  }
  const lines = stateLines(state);
  const run = siblingRun(lines, row);
  const marker = nextMarker(run[run.length - 1] ?? parsed.marker, formatOfRun(run));
  const box = parsed.suffix !== '' ? '[ ] ' : '';
  const prefix = `${parsed.indentText}${marker} ${box}`;
  const offset = head - line.from;
  const insidePrefix = offset < parsed.prefixLength;
  const moved = insidePrefix ? parsed.content : line.text.slice(offset).replace(/^\s+/, '');
  const kept = line.text.slice(0, offset);
  const replacement = `${kept}\n${prefix}${moved}`;
  return {
    changes: { from: line.from, to: line.to, insert: replacement },
    selection: EditorSelection.cursor(line.from + kept.length + 1 + prefix.length),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

/** Enter on a line that starts with a task box but is no list line. */
export function taskLineEnter(state: EditorState): TransactionSpec | null {
  const at = caretLine(state);
  if (at === null) return null;
  const { line, head } = at;
  const task = parseStandaloneTaskLine(line.text);
  if (task === null) return null;
  if (task.text.trim() === '') {
    return { changes: { from: line.from, to: line.to, insert: '' }, selection: EditorSelection.cursor(line.from), userEvent: 'input' };
  }
  const offset = head - line.from;
  const inside = offset < task.prefixLength;
  const kept = line.text.slice(0, offset);
  const moved = inside ? task.text : line.text.slice(offset);
  const prefix = `${task.indentText}[ ] `;
  return {
    changes: { from: line.from, to: line.to, insert: `${kept}\n${prefix}${moved}` },
    selection: EditorSelection.cursor(line.from + kept.length + 1 + prefix.length),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

function rewriteItem(state: EditorState, indentText: string, marker: string): TransactionSpec | null {
  const at = caretLine(state);
  if (at === null) return null;
  const { line, head } = at;
  const parsed = parseListLine(line.text);
  if (parsed === null) return null;
  const box = parsed.suffix !== '' ? `${parsed.suffix} ` : '';
  const prefix = `${indentText}${marker} ${box}`;
  const distance = Math.max(0, head - line.from - parsed.prefixLength);
  return {
    changes: { from: line.from, to: line.to, insert: `${prefix}${parsed.content}` },
    selection: EditorSelection.cursor(line.from + prefix.length + distance),
    userEvent: 'input',
  };
}

/** Tab on a list line: one level deeper, with the format found at that level or the next in the cycle. */
export function listIndent(state: EditorState): TransactionSpec | null {
  const at = caretLine(state);
  if (at === null) return null;
  const parsed = parseListLine(at.line.text);
  if (parsed === null) return null;
  const lines = stateLines(state);
  const newIndent = parsed.indent + 2;
  const level = Math.floor(newIndent / 2);
  const format = formatAtLevel(lines, at.row, level) ?? nestedFormatAfter(formatAt(lines, at.row));
  return rewriteItem(state, `${parsed.indentText}  `, firstMarkerOf(format));
}

/** Shift-Tab on a list line: one level up; not handled at the left margin. */
export function listOutdent(state: EditorState): TransactionSpec | null {
  const at = caretLine(state);
  if (at === null) return null;
  const parsed = parseListLine(at.line.text);
  if (parsed === null || parsed.indent === 0) return null;
  const lines = stateLines(state);
  const newIndent = Math.max(0, parsed.indent - 2);
  const format = formatAtLevel(lines, at.row, Math.floor(newIndent / 2)) ?? formatAt(lines, at.row) ?? 'unordered';
  return rewriteItem(state, parsed.indentText.slice(0, newIndent), firstMarkerOf(format));
}

/** Mod-Shift-l: the caret's list takes the next numbering style, every item in one transaction. */
export function cycleNumbering(state: EditorState): TransactionSpec | null {
  const at = caretLine(state);
  if (at === null) return null;
  if (parseListLine(at.line.text) === null) return null;
  const lines = stateLines(state);
  const style = nextNumberingStyle(numberingStyleOf(formatAt(lines, at.row)));
  const rows = sameLevelRows(lines, at.row);
  const changes = rows.map((row, k) => {
    const line = state.doc.line(row + 1);
    const parsed = parseListLine(line.text)!;
    const markerStart = line.from + parsed.indent;
    return { from: markerStart, to: markerStart + parsed.marker.length + 1, insert: `${markerForStyle(style, k)} ` };
  });
  return { changes, userEvent: 'input' };
}
