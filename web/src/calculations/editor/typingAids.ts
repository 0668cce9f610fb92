// Typing aids of the live editor: a bracket, brace, parenthesis or double quote typed over a selection
// wraps every selected range and keeps it selected; `*`, `_` and a backquote do the same unless a
// selection touches calculation lines or a code block. A third backquote typed after two at the
// start of a line outside a code block also puts in the closing fence.

import { EditorSelection, type EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { isInCodeBlock, overlapsCodeBlock } from '../../editor/markdown/codeBlocks';
import { isCalculationLine } from './calculationField';

const PAIRS: Record<string, string> = { '(': ')', '[': ']', '{': '}', '"': '"', '*': '*', _: '_', '`': '`' };
const MARKUP = new Set(['*', '_', '`']);

function touchesCalculationOrCode(state: EditorState): boolean {
  return state.selection.ranges.some((range) => {
    if (range.empty) return false;
    for (let line = state.doc.lineAt(range.from).number; line <= state.doc.lineAt(range.to).number; line += 1) {
      if (isCalculationLine(state, line)) return true;
    }
    return overlapsCodeBlock(state, range.from, range.to);
  });
}

function wrapSelection(view: EditorView, open: string): boolean {
  const state = view.state;
  if (!state.selection.ranges.some((range) => !range.empty)) return false;
  if (MARKUP.has(open) && touchesCalculationOrCode(state)) return false;
  const close = PAIRS[open]!;
  const spec = state.changeByRange((range) => {
    if (range.empty) return { range };
    return {
      changes: [
        { from: range.from, insert: open },
        { from: range.to, insert: close },
      ],
      range: EditorSelection.range(range.anchor + open.length, range.head + open.length),
    };
  });
  view.dispatch(state.update(spec, { userEvent: 'input.type', scrollIntoView: true }));
  return true;
}

function closeFence(view: EditorView, from: number, to: number): boolean {
  const state = view.state;
  if (from !== to || !state.selection.main.empty) return false;
  const line = state.doc.lineAt(from);
  const before = line.text.slice(0, from - line.from);
  const match = /^([ \t]*)``$/.exec(before);
  if (match === null || line.to !== from || isInCodeBlock(state, from)) return false;
  const indent = match[1]!;
  view.dispatch({
    changes: { from, insert: `\`\n${indent}\`\`\`` },
    selection: EditorSelection.cursor(from + 1),
    userEvent: 'input.type',
  });
  return true;
}

export const typingAids = EditorView.inputHandler.of((view, from, to, text) => {
  if (view.state.readOnly || view.composing || text.length !== 1 || !(text in PAIRS)) return false;
  if (wrapSelection(view, text)) return true;
  return text === '`' && closeFence(view, from, to);
});
