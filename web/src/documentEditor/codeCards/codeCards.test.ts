import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState, type Transaction, type TransactionSpec } from '@codemirror/state';
import { markdownLanguage } from '../../editor/extensions';
import { renderMermaidFacet } from '../editorExtensions';
import { codeCards, openSourceEffect } from './codeCards';
import { codeCardsField } from './cardDecorations';
import { CodeCardWidget, FenceFooterWidget, FenceHeaderWidget } from './cardWidget';
import { fencedBlocks } from '../../editor/codeCards/blockData';
import { backspaceIntoBlock, moveIntoBlock, moveWithinBlock, shiftTab, tab } from './codeBlockKeys';

const DOC = 'Intro line\n```js\nconst a = 1;\n  b();\n```\nAfter';
// Lines start at 0, 11, 17, 30, 37 and 41; the block runs from 11 to 40.

function stateOf(doc: string, selection: EditorSelection | number = 0, options: { readOnly?: boolean; mermaid?: boolean } = {}): EditorState {
  const state = EditorState.create({
    doc,
    selection: typeof selection === 'number' ? EditorSelection.cursor(selection) : selection,
    extensions: [
      markdownLanguage(),
      codeCards(),
      EditorState.readOnly.of(options.readOnly ?? false),
      renderMermaidFacet.of(options.mermaid ?? true),
    ],
  });
  ensureSyntaxTree(state, doc.length, 1000);
  // The tree finished parsing after the field was created: a no-op transaction rebuilds with it.
  return state.update({}).state;
}

interface Shown {
  card: boolean;
  lines: string[];
  header: string | null;
  footer: boolean;
}

function shown(state: EditorState): Shown {
  const result: Shown = { card: false, lines: [], header: null, footer: false };
  const cursor = state.field(codeCardsField).decorations.iter();
  for (; cursor.value !== null; cursor.next()) {
    const spec = cursor.value.spec as { widget?: unknown; class?: string };
    if (spec.widget instanceof CodeCardWidget) result.card = true;
    else if (spec.widget instanceof FenceHeaderWidget) result.header = spec.widget.language || 'code';
    else if (spec.widget instanceof FenceFooterWidget) result.footer = true;
    else if (spec.class !== undefined) result.lines.push(`${state.doc.lineAt(cursor.from).number}:${spec.class}`);
  }
  return result;
}

function apply(state: EditorState, spec: TransactionSpec): EditorState {
  return state.update(spec).state;
}

describe('card or source', () => {
  it.each([
    ['the caret outside the block', 0, true],
    ['the caret on a body line', 20, false],
    ['the caret just after the closing fence', 40, false],
  ])('with %s the card is shown: %s', (_name, caret, card) => {
    expect(shown(stateOf(DOC, caret)).card).toBe(card);
  });

  it('frames the source lines with the card classes and turns the fence lines into header and footer', () => {
    const result = shown(stateOf(DOC, 20));
    expect(result.lines).toEqual([
      '2:cm-codeblock-source cm-codeblock-source-first',
      '3:cm-codeblock-source cm-codeblock-source-body-first',
      '4:cm-codeblock-source cm-codeblock-source-body-last',
      '5:cm-codeblock-source cm-codeblock-source-last cm-codeblock-source-last-collapsed',
    ]);
    expect(result.header).toBe('js');
    expect(result.footer).toBe(true);
  });

  it('shows the raw fence line that holds the caret', () => {
    const onOpening = shown(stateOf(DOC, 13));
    expect(onOpening.header).toBeNull();
    expect(onOpening.footer).toBe(true);
    const onClosing = shown(stateOf(DOC, 38));
    expect(onClosing.header).toBe('js');
    expect(onClosing.footer).toBe(false);
    expect(onClosing.lines).toContain('5:cm-codeblock-source cm-codeblock-source-last');
  });

  it('names a block without a language "code" in the fence header and "text" on the card', () => {
    const doc = '```\nplain\n```\n';
    expect(shown(stateOf(doc, 5)).header).toBe('code');
    const card = stateOf(doc, doc.length).field(codeCardsField).decorations.iter().value!.spec.widget as CodeCardWidget;
    expect(card.block.language).toBe('');
  });

  it('keeps the card in a read-only editor', () => {
    expect(shown(stateOf(DOC, 20, { readOnly: true })).card).toBe(true);
  });

  it('keeps the card for a pointer selection inside the block and opens it for a keyboard one', () => {
    const start = stateOf(DOC, 0);
    const pointer = apply(start, { selection: EditorSelection.range(18, 26), userEvent: 'select.pointer' });
    expect(shown(pointer).card).toBe(true);
    const keyboard = apply(start, { selection: EditorSelection.range(18, 26), userEvent: 'select' });
    expect(shown(keyboard).card).toBe(false);
    const opened = apply(pointer, { effects: openSourceEffect.of(null) });
    expect(shown(opened).card).toBe(false);
    expect(opened.selection.main.from).toBe(18);
  });

  it('keeps the same decorations while the caret moves within an open block', () => {
    const open = stateOf(DOC, 20);
    const moved = apply(open, { selection: EditorSelection.cursor(22) });
    expect(moved.field(codeCardsField)).toBe(open.field(codeCardsField));
  });

  it('takes the last line of an unclosed block as code', () => {
    const blocks = fencedBlocks(stateOf('```py\nx = 1\ny = 2', 0), null);
    expect(blocks.map((block) => [block.language, block.code])).toEqual([['py', 'x = 1\ny = 2']]);
  });

  it('marks a mermaid block as a diagram only while diagrams are on', () => {
    const doc = '```mermaid\nflowchart TD\n  A --> B\n```\n';
    expect(fencedBlocks(stateOf(doc, 0), 'dark')[0]!.diagram).toBe('dark');
    const off = stateOf(doc, doc.length, { mermaid: false });
    const widget = off.field(codeCardsField).decorations.iter().value!.spec.widget as CodeCardWidget;
    expect([widget.block.language, widget.block.diagram]).toEqual(['mermaid', null]);
  });
});

function run(state: EditorState, command: (target: { state: EditorState; dispatch: (tr: Transaction) => void }) => boolean) {
  let next = state;
  const handled = command({ state, dispatch: (tr) => (next = tr.state) });
  return { handled, state: next, caret: next.selection.main.head };
}

describe('keys in and around code blocks', () => {
  it('Backspace right after a block moves into it and deletes nothing', () => {
    const result = run(stateOf(DOC, 41), backspaceIntoBlock);
    expect(result.handled).toBe(true);
    expect(result.state.doc.toString()).toBe(DOC);
    expect(result.caret).toBe(36); // the end of "  b();"
    expect(run(stateOf(DOC, 43), backspaceIntoBlock).handled).toBe(false);
  });

  it.each([
    ['ArrowDown from the line above lands in the first body line at the same column', 3, true, 20],
    ['ArrowUp from the line below lands in the last body line at the same column', 43, false, 32],
  ])('%s', (_name, caret, down, expected) => {
    const result = run(stateOf(DOC, caret), (target) => moveIntoBlock(target, down));
    expect(result.handled).toBe(true);
    expect(result.caret).toBe(expected);
  });

  it('ArrowDown above a diagram is left to the editor', () => {
    const doc = 'Top\n```mermaid\nflowchart TD\n```\n';
    expect(run(stateOf(doc, 1), (target) => moveIntoBlock(target, true)).handled).toBe(false);
  });

  it('moves line by line inside a block, clamped to the line, and not past its ends', () => {
    expect(run(stateOf(DOC, 29), (target) => moveWithinBlock(target, true)).caret).toBe(36);
    expect(run(stateOf(DOC, 13), (target) => moveWithinBlock(target, false)).handled).toBe(false);
    expect(run(stateOf(DOC, 37), (target) => moveWithinBlock(target, true)).handled).toBe(false);
  });

  it('Tab indents inside a block body and Shift-Tab removes a level; outside, both are left alone', () => {
    const indented = run(stateOf(DOC, 17), tab);
    expect(indented.state.doc.line(3).text).toBe('  const a = 1;');
    const selected = run(stateOf(DOC, EditorSelection.create([EditorSelection.range(17, 33)])), tab);
    expect([selected.state.doc.line(3).text, selected.state.doc.line(4).text]).toEqual(['  const a = 1;', '    b();']);
    const outdented = run(stateOf(DOC, 32), shiftTab);
    expect(outdented.state.doc.line(4).text).toBe('b();');
    expect(run(stateOf(DOC, 2), tab).handled).toBe(false);
    expect(run(stateOf(DOC, 13), tab).handled).toBe(false);
  });
});
