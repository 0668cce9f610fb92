// Inline formatting toggles (bold, italic, strikethrough, inline code) and where they are allowed.

import { EditorSelection, type EditorState, type TransactionSpec } from '@codemirror/state';
import { overlapsCodeBlock } from './codeBlocks';

export interface InlineFormat {
  readonly open: string;
  readonly close: string;
}

export const FORMATS = {
  bold: { open: '**', close: '**' },
  italic: { open: '_', close: '_' },
  strike: { open: '~~', close: '~~' },
  code: { open: '`', close: '`' },
} as const satisfies Record<string, InlineFormat>;

export type FormatName = keyof typeof FORMATS;

/** Whether a line belongs to a calculation (the formulas layer tells; without one, none does). */
export type CalculationLineTest = (state: EditorState, lineNumber: number) => boolean;

let calculationLineTest: CalculationLineTest = () => false;

/** Installs the formulas layer's test of calculation lines. */
export function setCalculationLineTest(test: CalculationLineTest): void {
  calculationLineTest = test;
}

/** Formatting is allowed for an empty selection, or one that touches no calculation line and no code block. */
export function formattingAllowed(state: EditorState): boolean {
  const range = state.selection.main;
  if (range.empty) return true;
  const first = state.doc.lineAt(range.from).number;
  const last = state.doc.lineAt(range.to).number;
  for (let line = first; line <= last; line += 1) if (calculationLineTest(state, line)) return false;
  return !overlapsCodeBlock(state, range.from, range.to);
}

/** The toggle of `format` on the main selection, or null when nothing is selected (apart from line breaks). */
export function toggleFormat(state: EditorState, format: InlineFormat): TransactionSpec | null {
  const range = state.selection.main;
  if (range.empty) return null;
  let from = range.from;
  let to = range.to;
  const doc = state.doc;
  while (from < to && doc.sliceString(from, from + 1) === '\n') from += 1;
  while (to > from && doc.sliceString(to - 1, to) === '\n') to -= 1;
  if (from === to) return null;
  const { open, close } = format;
  const before = doc.sliceString(Math.max(0, from - open.length), from);
  const after = doc.sliceString(to, Math.min(doc.length, to + close.length));
  if (before === open && after === close) {
    return {
      changes: [
        { from: from - open.length, to: from },
        { from: to, to: to + close.length },
      ],
      selection: EditorSelection.range(from - open.length, to - open.length),
      userEvent: 'input',
    };
  }
  const text = doc.sliceString(from, to);
  if (text.length >= open.length + close.length && text.startsWith(open) && text.endsWith(close)) {
    const inner = text.slice(open.length, text.length - close.length);
    return {
      changes: { from, to, insert: inner },
      selection: EditorSelection.range(from, from + inner.length),
      userEvent: 'input',
    };
  }
  return {
    changes: { from, to, insert: `${open}${text}${close}` },
    selection: EditorSelection.range(from + open.length, to + open.length),
    userEvent: 'input',
  };
}
