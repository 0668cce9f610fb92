// Revealing hidden markers on demand: Backspace next to a hidden marker shows the markers of the
// construct there instead of deleting; Escape hides them again. Enter at the start of a heading's
// text opens a line above it instead of splitting off the "#" run.

import { EditorSelection, Prec, type EditorState, type Extension, type TransactionSpec } from '@codemirror/state';
import { keymap } from '@codemirror/view';
import { treeUpTo } from '../markdown/codeBlocks';
import { computeLiveRanges, type TextRange } from './liveRanges';
import { clearRevealedSpans, revealedSpansField, revealSpan } from './revealedSpans';
import { commandFrom } from '../markdown/listKeymap';

const INLINE_CONSTRUCTS = new Set(['StrongEmphasis', 'Emphasis', 'Strikethrough', 'InlineCode', 'Link']);
const LINE_CONSTRUCTS = new Set(['ATXHeading1', 'ATXHeading2', 'ATXHeading3', 'ATXHeading4', 'ATXHeading5', 'ATXHeading6', 'QuoteMark', 'Blockquote', 'HorizontalRule']);

/** The range Backspace reveals with the caret at `pos`, or null. */
export function constructAtCaret(state: EditorState, pos: number): TextRange | null {
  const line = state.doc.lineAt(pos);
  const tree = treeUpTo(state, Math.min(state.doc.length, line.to + 1));
  const probes = [pos, Math.max(line.from, pos - 1), Math.min(line.to, pos + 1)];
  let task: TextRange | null = null;
  let wholeLine = false;
  for (const probe of probes) {
    for (const side of [-1, 1] as const) {
      for (let node: ReturnType<typeof tree.resolveInner> | null = tree.resolveInner(probe, side); node !== null; node = node.parent) {
        if (node.to < line.from || node.from > line.to) continue;
        if (INLINE_CONSTRUCTS.has(node.name) && node.from <= pos && pos <= node.to) return { from: node.from, to: node.to };
        if (node.name === 'TaskMarker' && task === null) task = { from: node.from, to: node.to };
        if (LINE_CONSTRUCTS.has(node.name)) wholeLine = true;
      }
    }
  }
  if (task !== null) return task;
  if (wholeLine) return { from: line.from, to: line.to };
  const box = /^([ \t]*)\[[ xX]\]\s/.exec(line.text);
  if (box !== null) {
    const from = line.from + (box[1]?.length ?? 0);
    if (from <= pos && pos <= from + 3) return { from, to: from + 3 };
  }
  return null;
}

/** Backspace with the caret touching a hidden marker and nothing revealed: reveal instead of deleting. */
export function revealOnBackspace(state: EditorState): TransactionSpec | null {
  const range = state.selection.main;
  if (!range.empty || state.selection.ranges.length > 1) return null;
  if ((state.field(revealedSpansField, false) ?? []).length > 0) return null;
  const pos = range.head;
  const line = state.doc.lineAt(pos);
  const live = computeLiveRanges(state, [{ from: line.from, to: line.to }]);
  const touches = [...live.hidden, ...live.checkboxes].some((hidden) => hidden.from === pos || hidden.to === pos);
  if (!touches) return null;
  const construct = constructAtCaret(state, pos);
  if (construct === null) return null;
  return { effects: revealSpan.of(construct) };
}

export function escapeRevealed(state: EditorState): TransactionSpec | null {
  if ((state.field(revealedSpansField, false) ?? []).length === 0) return null;
  return { effects: clearRevealedSpans.of(null) };
}

/** Enter with the caret right after a heading's hidden "#" run: a line break goes in before the heading. */
export function headingEnter(state: EditorState): TransactionSpec | null {
  const range = state.selection.main;
  if (!range.empty) return null;
  const line = state.doc.lineAt(range.head);
  if (range.head === line.to) return null;
  const live = computeLiveRanges(state, [{ from: line.from, to: line.to }], state.field(revealedSpansField, false) ?? []);
  const headingLine = live.lines.some((entry) => entry.line === line.from && entry.className.startsWith('cm-md-heading'));
  const marker = live.edges.find((edge) => edge.from === line.from && edge.side === 'open');
  if (!headingLine || marker === undefined || marker.to !== range.head) return null;
  return {
    changes: { from: line.from, insert: '\n' },
    selection: EditorSelection.cursor(range.head + 1),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

export function revealKeys(): Extension {
  return Prec.highest(
    keymap.of([
      { key: 'Backspace', run: commandFrom(revealOnBackspace) },
      { key: 'Escape', run: commandFrom(escapeRevealed) },
    ]),
  );
}

export function headingEnterKey(): Extension {
  return Prec.highest(keymap.of([{ key: 'Enter', run: commandFrom(headingEnter) }]));
}
