// @vitest-environment jsdom
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState, StateEffect, type ChangeSpec } from '@codemirror/state';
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

const SAME = '| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |';
const OTHER = '| x | y |\n|---|---|\n| 5 | 6 |';
const NOTE = `Intro\n\n${SAME}\n\nBetween\n\n- item\n\n  ${OTHER.replaceAll('\n', '\n  ')}\n\n${SAME}\n\nEnd\n`;

interface Step {
  readonly changes?: ChangeSpec;
  readonly head?: number;
}

const spot = (doc: string, needle: string, offset = 0, nth = 0): number => {
  let at = -1;
  for (let index = 0; index <= nth; index += 1) at = doc.indexOf(needle, at + 1);
  return at + offset;
};

// Every table read again from the whole text, as after a change of the editor's configuration.
function readWhole(state: EditorState): EditorState {
  return state.update({ effects: StateEffect.appendConfig.of([]) }).state;
}

const drawn = (state: EditorState) =>
  tablesOf(state).map(({ data, key, chips }) => ({ data, key, chips: [...chips] }));

describe('tables after a transaction', () => {
  it.each<[string, string, Step[]]>([
    ['a letter typed in a cell', NOTE, [{ changes: { from: spot(NOTE, '| 3', 3), insert: '0' } }]],
    ['a body line of a table deleted', NOTE, [{ changes: { from: spot(NOTE, '| 3 |'), to: spot(NOTE, '| 3 |') + 10 } }]],
    ['a header line deleted', NOTE, [{ changes: { from: spot(NOTE, '| a |'), to: spot(NOTE, '| a |') + 10 } }]],
    ['a table split by an empty line', NOTE, [{ changes: { from: spot(NOTE, '| 3 |'), insert: '\n' } }]],
    ['two tables joined', NOTE, [{ changes: { from: spot(NOTE, '\n\n- item'), to: spot(NOTE, '  | x |') } }]],
    ['text typed above every table', NOTE, [{ changes: { from: 5, insert: ' more' } }, { changes: { from: 10, insert: '!' } }]],
    ['a code fence opened above the tables', NOTE, [{ changes: { from: 0, insert: '```\n' } }]],
    ['a code fence closed again', `\`\`\`\n${NOTE}`, [{ changes: { from: 4, insert: '```\n' } }]],
    ['a table typed under a header line', NOTE, [{ changes: { from: spot(NOTE, 'Between', 7), insert: ' | c |\n|---|---|' } }]],
    ['a whole table deleted', NOTE, [{ changes: { from: spot(NOTE, SAME), to: spot(NOTE, SAME) + SAME.length + 2 } }]],
    ['a table pasted', NOTE, [{ changes: { from: spot(NOTE, 'End'), insert: `${OTHER}\n\n` } }]],
    ['the header of the first of two like tables edited', NOTE, [{ changes: { from: spot(NOTE, '| a', 3), insert: 'z' } }]],
    ['a cell of the table in a list item edited', NOTE, [{ changes: { from: spot(NOTE, '| 5', 3), insert: '5' } }]],
    ['a line typed under a table, the caret leaving it', NOTE, [{ changes: { from: spot(NOTE, '| 4 |', 5), insert: '\nnot a row' }, head: spot(NOTE, '| 4 |', 15) }, { head: 0 }]],
    ['the caret moved onto a line under a table', `${SAME}\nnot a row\n\nEnd`, [{ head: SAME.length + 4 }]],
  ])('%s: equal to the tables read from the whole text', (_name, doc, steps) => {
    let state = stateOf(doc);
    for (const { changes, head } of steps) {
      state = state.update({ changes, selection: head === undefined ? undefined : EditorSelection.cursor(head) }).state;
      ensureSyntaxTree(state, state.doc.length, 60_000);
      state = state.update({}).state;
      expect(drawn(state)).toEqual(drawn(readWhole(state)));
    }
  });

  it('keeps the entries of the tables a letter typed elsewhere does not reach', () => {
    const state = stateOf(NOTE);
    const typed = state.update({ changes: { from: spot(NOTE, 'End', 3), insert: '.' } }).state;
    tablesOf(typed).forEach((entry, index) => expect(entry).toBe(tablesOf(state)[index]));
  });
});
