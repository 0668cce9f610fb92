// @vitest-environment jsdom
import { ensureSyntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import { EditorSelection, EditorState, type ChangeSpec } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { markdownLanguage } from '../editor/extensions';
import { editedWithClockStill } from '../editor/testing';
import { tablesOf } from './tableField';
import { tables } from './tables';

const FIRST = '| Item | Amount |\n|---|--:|\n| apple | 3 |\n|  | 4 |\n| pear | 5 |';
const SECOND = '| a | b |\n|---|---|\n| 1 | 2 |';
const DOC = `Intro line\n\n${FIRST}\n\nBetween\n\n${SECOND}\n\nEnd`;

function stateOf(doc: string, head: number): EditorState {
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(head), extensions: [markdownLanguage(), tables(() => undefined)] });
  ensureSyntaxTree(state, doc.length, 60_000);
  return state.update({}).state;
}

const at = (needle: string, offset = 0) => DOC.indexOf(needle) + offset;
const modelOf = (state: EditorState) => tablesOf(state).map(({ data, key, chips }) => ({ data, key, chips: [...chips].sort(([a], [b]) => a.localeCompare(b)) }));

describe('tables after an edit', () => {
  it.each<[string, ChangeSpec]>([
    ['a letter typed in a body cell', { from: at('apple', 5), insert: 's' }],
    ['a letter deleted in a header cell', { from: at('Item', 3), to: at('Item', 4) }],
    ['text typed into an empty cell', { from: at('|  | 4', 2), insert: 'fig' }],
    ['a cell emptied', { from: at('pear'), to: at('pear', 4) }],
    ['text typed at the end of the last row', { from: at('| pear | 5 |', 12), insert: ' x' }],
    ['a letter typed in the second table', { from: at('| 1 |', 2), insert: '0' }],
    ['text typed above both tables', { from: at('Intro', 5), insert: ' more' }],
    ['text typed between the tables', { from: at('Between'), insert: 'Text ' }],
    ['two cells of two rows at once', [{ from: at('apple'), insert: 'green ' }, { from: at('pear', 4), insert: 's' }]],
    ['a pipe typed into a row (a cell more)', { from: at('apple', 5), insert: ' |' }],
    ['a pipe deleted from a row (a cell less)', { from: at('| 4 |', 3), to: at('| 4 |', 5) }],
    ['the delimiter row changed', { from: at('|--:|', 1), insert: ':' }],
    ['a row added', { from: at('| pear'), insert: '| plum | 6 |\n' }],
    ['a row removed', { from: at('|  | 4'), to: at('| pear') }],
    ['a row that no longer starts with a pipe', { from: at('| pear'), to: at('| pear', 1), insert: '# ' }],
    ['the line above a table joined to it', { from: at(FIRST) - 1, to: at(FIRST) }],
  ])('%s: the model equals a full parse', (_name, changes) => {
    // With the clock still, the tree follows the edit and the tables are not sent down the full parse.
    const edited = editedWithClockStill(stateOf(DOC, 0), changes);
    expect(syntaxTreeAvailable(edited)).toBe(true);
    const expected = stateOf(edited.doc.toString(), edited.selection.main.head);
    expect(modelOf(edited)).toEqual(modelOf(expected));
    // The tree following the edit keeps the tables as they are.
    expect(modelOf(edited.update({}).state)).toEqual(modelOf(expected));
  });

  it.each<[string, string, string]>([
    ['a formula cell edited', '$a * 2', ' + 1'],
    ['a cell beside a formula edited', 'plain', 's'],
    ['a formula typed into a plain cell', 'plain', ' $b'],
    ['the formula header edited', '$h', 'x'],
  ])('%s: the chips equal those of a full parse', (_name, needle, insert) => {
    const doc = '| Item | $h |\n|---|---|\n| plain | $a * 2 |\n| other | 3 |';
    const edited = stateOf(doc, 0).update({ changes: { from: doc.indexOf(needle) + needle.length, insert } }).state;
    expect(modelOf(edited)).toEqual(modelOf(stateOf(edited.doc.toString(), edited.selection.main.head)));
  });

  it('keeps the very model and chips of a table an edit neither reaches nor moves', () => {
    const state = stateOf(DOC, 0);
    const edited = tablesOf(state.update({ changes: { from: at('End', 3), insert: ' more' } }).state);
    expect(edited.map(({ data, chips }) => [data, chips])).toEqual(tablesOf(state).map(({ data, chips }) => [data, chips]));
    tablesOf(state).forEach(({ data, chips }, index) => {
      expect(edited[index]!.data).toBe(data);
      expect(edited[index]!.chips).toBe(chips);
    });
  });

  it('parses again only the edited row and keeps the tables the edit did not reach', () => {
    const state = stateOf(DOC, 0);
    const [first, second] = tablesOf(state);
    const edited = tablesOf(state.update({ changes: { from: at('apple', 5), insert: 's' } }).state);
    expect(edited[0]!.data.rows[0]).toEqual(['apples', '3']);
    expect(edited[0]!.data.rows[1]).toBe(first!.data.rows[1]);
    expect(edited[0]!.data.headers).toBe(first!.data.headers);
    expect(edited[1]!.data.rows[0]).toBe(second!.data.rows[0]);
    expect(edited[1]!.data.from).toBe(second!.data.from + 1);
  });
});
