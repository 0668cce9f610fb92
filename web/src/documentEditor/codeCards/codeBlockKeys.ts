// Keys in and around fenced code blocks: Backspace just after a block steps into it, the arrows move
// line by line inside a block and into a code block's body from the line next to it, Tab indents.

import { indentLess, indentMore } from '@codemirror/commands';
import { indentUnit } from '@codemirror/language';
import { EditorSelection, Prec, type EditorState, type Extension, type StateCommand } from '@codemirror/state';
import { keymap } from '@codemirror/view';
import { blockAt, bodyLines, type CodeBlock } from '../../editor/codeCards/blockData';
import { codeBlocksOf } from './cardDecorations';

function blocks(state: EditorState): readonly CodeBlock[] {
  return codeBlocksOf(state);
}

type Target = Parameters<StateCommand>[0];

function moveTo(target: Target, pos: number): boolean {
  target.dispatch(target.state.update({ selection: EditorSelection.cursor(pos), scrollIntoView: true, userEvent: 'select' }));
  return true;
}

/** Backspace one position after a block: the caret moves into the block and nothing is deleted. */
export function backspaceIntoBlock(view: Target): boolean {
  const { state } = view;
  const range = state.selection.main;
  if (state.readOnly || !range.empty || state.selection.ranges.length > 1) return false;
  const block = blocks(state).find((candidate) => candidate.to + 1 === range.head);
  if (block === undefined) return false;
  const last = state.doc.lineAt(block.to);
  return moveTo(view, last.from > block.from ? state.doc.line(last.number - 1).to : block.to);
}

function atColumn(state: EditorState, lineNumber: number, column: number): number {
  const line = state.doc.line(lineNumber);
  return line.from + Math.min(column, line.length);
}

/** ArrowUp or ArrowDown inside a block: the previous or next line of the block at the same column. */
export function moveWithinBlock(view: Target, down: boolean): boolean {
  const { state } = view;
  const range = state.selection.main;
  if (!range.empty || state.selection.ranges.length > 1) return false;
  const block = blockAt(blocks(state), range.head);
  if (block === null) return false;
  const line = state.doc.lineAt(range.head);
  const first = state.doc.lineAt(block.from).number;
  const last = state.doc.lineAt(block.to).number;
  if ((down && line.number >= last) || (!down && line.number <= first)) return false;
  return moveTo(view, atColumn(state, line.number + (down ? 1 : -1), range.head - line.from));
}

/** ArrowDown onto a code block below, ArrowUp onto one above: into its body at the same column. */
export function moveIntoBlock(view: Target, down: boolean): boolean {
  const { state } = view;
  const range = state.selection.main;
  if (!range.empty || state.selection.ranges.length > 1) return false;
  const line = state.doc.lineAt(range.head);
  const neighbour = line.number + (down ? 1 : -1);
  if (neighbour < 1 || neighbour > state.doc.lines) return false;
  const next = state.doc.line(neighbour);
  const block = blocks(state).find((candidate) => (down ? candidate.from === next.from : state.doc.lineAt(candidate.to).number === neighbour));
  if (block === undefined || block.diagram !== null) return false;
  const body = bodyLines(state, block);
  const column = range.head - line.from;
  if (body === null) return moveTo(view, atColumn(state, state.doc.lineAt(block.from).number, column));
  return moveTo(view, atColumn(state, down ? body.first : body.last, column));
}

/** Whether every range's caret and lines lie within the body of one fenced block. */
function allInBodies(state: EditorState): boolean {
  const all = blocks(state);
  return state.selection.ranges.every((range) => {
    const block = blockAt(all, range.head);
    if (block === null) return false;
    const body = bodyLines(state, block);
    if (body === null) return false;
    const fromLine = state.doc.lineAt(range.from).number;
    const toLine = state.doc.lineAt(range.to).number;
    return fromLine >= body.first && toLine <= body.last;
  });
}

export function tab(view: Target): boolean {
  const { state } = view;
  if (state.readOnly || !allInBodies(state)) return false;
  if (state.selection.ranges.some((range) => !range.empty)) return indentMore(view);
  view.dispatch(state.update(state.replaceSelection(state.facet(indentUnit)), { scrollIntoView: true, userEvent: 'input' }));
  return true;
}

export function shiftTab(view: Target): boolean {
  if (view.state.readOnly || !allInBodies(view.state)) return false;
  return indentLess(view);
}

export function codeBlockKeys(): Extension {
  return [
    Prec.highest(keymap.of([{ key: 'Backspace', run: backspaceIntoBlock }])),
    Prec.high(
      keymap.of([
        { key: 'ArrowDown', run: (view) => moveWithinBlock(view, true) || moveIntoBlock(view, true) },
        { key: 'ArrowUp', run: (view) => moveWithinBlock(view, false) || moveIntoBlock(view, false) },
        { key: 'Tab', run: tab, shift: shiftTab },
      ]),
    ),
  ];
}
