import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, type Transaction } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdownLanguage } from '../extensions';
import { headingsField } from '../headings';
import { computeLiveRanges, type TextRange } from './liveRanges';
import { caretSnapping, correctedSelection, edgeSource, snapCaret } from './caretSnap';
import { revealedSpans, revealedSpansField, revealSpan } from './revealedSpans';
import { constructAtCaret, escapeRevealed, headingEnter, revealOnBackspace } from './revealKeys';
import { checkboxToggleChange } from './checkbox';

const extensions = [markdownLanguage(), revealedSpans(), caretSnapping(), headingsField];

function stateOf(doc: string, caret = 0): EditorState {
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(caret), extensions });
  ensureSyntaxTree(state, doc.length, 1000);
  // The parse finished after the state was made: a transaction takes the whole tree into it.
  return state.update({}).state;
}

const text = (doc: string, range: TextRange) => doc.slice(range.from, range.to);

function live(doc: string, revealed: TextRange[] = []) {
  const state = stateOf(doc);
  return computeLiveRanges(state, [{ from: 0, to: doc.length }], revealed);
}

describe('live rendering', () => {
  it('hides emphasis, strikethrough and inline-code markers and marks the inner text', () => {
    const doc = '**bold** _it_ ~~gone~~ ``a`b``';
    const result = live(doc);
    expect(result.hidden.map((range) => text(doc, range))).toEqual(['**', '**', '_', '_', '~~', '~~', '``', '``']);
    expect(result.marks.map((mark) => [mark.className, text(doc, mark)])).toEqual([
      ['cm-md-bold', 'bold'],
      ['cm-md-italic', 'it'],
      ['cm-md-strike', 'gone'],
      ['cm-md-code', 'a`b'],
    ]);
  });

  it('shows only the text of a link with a URL, and leaves a bracketed placeholder untouched', () => {
    const doc = 'see [the site](https://example.org) for [CLIENT_NAME]';
    const result = live(doc);
    expect(result.hidden.map((range) => text(doc, range))).toEqual(['[', '](https://example.org)']);
    expect(result.marks.map((mark) => text(doc, mark))).toEqual(['the site']);
    expect(result.placeholders.map((range) => text(doc, range))).toEqual(['[CLIENT_NAME]']);
  });

  it('styles headings by level (levels 4 to 6 share one) and hides the "#" run with its space', () => {
    const doc = '## Second\n###### Sixth';
    const result = live(doc);
    expect(result.lines.map((line) => line.className)).toEqual(['cm-md-heading2', 'cm-md-heading4']);
    expect(result.hidden.map((range) => text(doc, range))).toEqual(['## ', '###### ']);
  });

  it('draws nested bullets as •, ◦, ▪ and ▪ again', () => {
    const doc = '- a\n  - b\n    - c\n      - d';
    expect(live(doc).bullets.map((bullet) => bullet.glyph)).toEqual(['•', '◦', '▪', '▪']);
  });

  it('marks ordered and letter markers, draws task boxes and standalone boxes', () => {
    const doc = '1. one\n\nb. letter\n\n- [x] done\n\n[ ] alone';
    const result = live(doc);
    expect(result.marks.filter((mark) => mark.className === 'cm-md-list-marker').map((mark) => text(doc, mark))).toEqual(['1.', 'b.']);
    expect(result.checkboxes.map((box) => [text(doc, box), box.checked])).toEqual([
      ['[x]', true],
      ['[ ]', false],
    ]);
  });

  it('never touches markers inside fenced code', () => {
    const doc = '```\n**not bold** [l](u)\n# no\n```';
    const result = live(doc);
    expect(result.hidden).toEqual([]);
    expect(result.marks).toEqual([]);
    expect(result.lines).toEqual([]);
  });

  it('renders bold the tree missed, and keeps revealed markers visible', () => {
    const doc = 'a**b**c';
    expect(live(doc).marks.map((mark) => text(doc, mark))).toEqual(['b']);
    expect(live('**bold**', [{ from: 0, to: 8 }]).hidden).toEqual([]);
  });

  it('hides quote marks with their space and whole rules', () => {
    const doc = '> quoted\n\n---';
    const result = live(doc);
    expect(result.lines.map((line) => line.className)).toEqual(['cm-md-quote', 'cm-md-hr']);
    expect(result.hidden.map((range) => text(doc, range))).toEqual(['> ', '---']);
  });
});

describe('check boxes', () => {
  it('rewrites a list task line and flips only the character of a standalone box', () => {
    const list = stateOf('- [ ]   task');
    expect(list.update({ changes: checkboxToggleChange(list, 2)! }).state.doc.toString()).toBe('- [x] task');
    const standalone = stateOf('[x]    spaced');
    expect(standalone.update({ changes: checkboxToggleChange(standalone, 0)! }).state.doc.toString()).toBe('[ ]    spaced');
  });
});

describe('caret rules', () => {
  /** The caret after moving from `from` to `to` as the keyboard would (atomic ranges already applied). */
  function keyMove(doc: string, from: number, to: number): number {
    const state = stateOf(doc, from);
    const tr = state.update({ selection: EditorSelection.cursor(to), userEvent: 'select' });
    return tr.state.selection.main.head;
  }

  it('passes from inside a closing marker to one character beyond it', () => {
    expect(keyMove('a **b** c', 5, 7)).toBe(8);
  });

  it('with bold at the end of the document, Right leaves the caret where it is', () => {
    expect(keyMove('**b**', 3, 5)).toBe(3);
  });

  it('jumps to the start of the next line', () => {
    expect(keyMove('**b**\nx', 3, 5)).toBe(6);
  });

  it('passes backwards from inside an opening marker to the end of the line above', () => {
    expect(keyMove('x\n**b**', 4, 2)).toBe(1);
  });

  it('puts a click on the outer side of a marker on its inner side', () => {
    const state = stateOf('a **b** c', 0);
    const tr = state.update({ selection: EditorSelection.cursor(7), userEvent: 'select.pointer' });
    expect(tr.state.selection.main.head).toBe(5);
  });

  it('keeps the caret on the inner side of an opening marker at the start of the document', () => {
    const state = stateOf('**b**', 0);
    expect(snapCaret(state.doc, 0, 0, edgeSource(state))).toBe(2);
  });

  it('does not move the caret while typing', () => {
    const state = stateOf('a **b** c', 7);
    const tr: Transaction = state.update({ changes: { from: 7, insert: 'x' }, selection: EditorSelection.cursor(8) });
    expect(correctedSelection(tr)).toBeNull();
  });
});

describe('revealing markers', () => {
  it('reveals bold on the first Backspace after it and leaves the second to deletion', () => {
    let state = stateOf('**word**', 8);
    const reveal = revealOnBackspace(state);
    expect(reveal).not.toBeNull();
    state = state.update(reveal!).state;
    expect(state.doc.toString()).toBe('**word**');
    expect(state.field(revealedSpansField)).toEqual([{ from: 0, to: 8 }]);
    // With the span revealed the key is left to the standard Backspace, which deletes.
    expect(revealOnBackspace(state)).toBeNull();
  });

  it('hides the markers again on Escape and when the caret leaves the span', () => {
    const revealed = stateOf('**a** text', 5).update({ effects: revealSpan.of({ from: 0, to: 5 }) }).state;
    expect(revealed.update(escapeRevealed(revealed)!).state.field(revealedSpansField)).toEqual([]);
    expect(revealed.update({ selection: EditorSelection.cursor(8) }).state.field(revealedSpansField)).toEqual([]);
    expect(revealed.update({ selection: EditorSelection.cursor(3) }).state.field(revealedSpansField)).toHaveLength(1);
    expect(escapeRevealed(stateOf('x'))).toBeNull();
  });

  it('reveals the whole line of a heading', () => {
    expect(constructAtCaret(stateOf('# Title'), 2)).toEqual({ from: 0, to: 7 });
  });
});

describe('Enter at the start of a heading', () => {
  it('adds an empty line above and keeps the heading intact', () => {
    const state = stateOf('# Title', 2);
    const next = state.update(headingEnter(state)!).state;
    expect(next.doc.toString()).toBe('\n# Title');
    expect(next.selection.main.head).toBe(3);
  });

  it('is not handled elsewhere on the line', () => {
    expect(headingEnter(stateOf('# Title', 4))).toBeNull();
    expect(headingEnter(stateOf('plain', 0))).toBeNull();
  });
});
