// The kind of the selection: "calculation" when every line it covers is a calculation line, "code"
// when it lies in inline code or a code block, "prose" otherwise.

import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { isInCodeBlock } from '../../editor/markdown/codeBlocks';
import { isCalculationLine } from './calculationField';

export type SelectionKind = 'calculation' | 'code' | 'prose';

function inInlineCode(state: EditorState, pos: number): boolean {
  for (let node: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, 1); node !== null; node = node.parent) {
    if (node.name === 'InlineCode') return node.from < pos || node.to > pos;
  }
  return false;
}

export function selectionKind(state: EditorState): SelectionKind {
  const range = state.selection.main;
  const first = state.doc.lineAt(range.from).number;
  const last = state.doc.lineAt(range.to).number;
  let all = true;
  for (let line = first; line <= last && all; line += 1) all = isCalculationLine(state, line);
  if (all) return 'calculation';
  const inCode = (pos: number) => isInCodeBlock(state, pos) || inInlineCode(state, pos);
  return inCode(range.from) && inCode(range.to) ? 'code' : 'prose';
}
