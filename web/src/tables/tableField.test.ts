// @vitest-environment jsdom
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { markdownLanguage } from '../editor/extensions';
import { tablesOf } from './tableField';
import { tables } from './tables';

const TABLE = '| a | b |\n|---|---|\n| 1 | 2 |';

// The parser gets a few milliseconds at the state's creation, which a loaded machine can spend before
// the second table: the whole text is parsed first, and the field follows the finished tree.
function stateOf(doc: string, head = 0): EditorState {
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(head), extensions: [markdownLanguage(), tables(() => undefined)] });
  ensureSyntaxTree(state, doc.length, 60_000);
  return state.update({}).state;
}

describe('tables of the editor', () => {
  it('finds each pipe table with its key', () => {
    const state = stateOf(`${TABLE}\n\ntext\n\n${TABLE}\n`);
    expect(tablesOf(state).map((entry) => [entry.data.from, entry.key])).toEqual([
      [0, '2|0|a\u0000b'],
      [TABLE.length + 8, '2|1|a\u0000b'],
    ]);
  });

  it('leaves a line being typed under a table out of it', () => {
    const doc = `${TABLE}\nnot a row`;
    expect(tablesOf(stateOf(doc, 0))[0]!.data.rows).toHaveLength(2);
    expect(tablesOf(stateOf(doc, doc.length))[0]!.data.rows).toEqual([['1', '2']]);
  });

  it('turns a letter typed on the empty line under a table into a paragraph', () => {
    const state = stateOf(`${TABLE}\n\nafter`, TABLE.length + 1);
    const typed = state.update({ changes: { from: TABLE.length + 1, insert: 'x' }, userEvent: 'input.type' }).state;
    expect(typed.doc.toString()).toBe(`${TABLE}\n\nx\nafter`);
    const piped = state.update({ changes: { from: TABLE.length + 1, insert: '|' }, userEvent: 'input.type' }).state;
    expect(piped.doc.toString()).toBe(`${TABLE}\n|\nafter`);
  });
});
