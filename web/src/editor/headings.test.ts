import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState, StateEffect, type ChangeSpec } from '@codemirror/state';
import { markdownLanguage } from './extensions';
import { headingAtOrBefore, headingsField, headingsFromTree, headingsWithin, type Heading } from './headings';

function note(sections: number): string {
  let text = '# Note\n\n';
  for (let n = 1; n <= sections; n += 1) text += `## Section ${n}\n\nText of ${n}.\n\n> ### Quoted ${n}\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n`;
  return text;
}

const rebuilt = (state: EditorState) => headingsFromTree(state, ensureSyntaxTree(state, state.doc.length, 1e9)!);
const placed = (headings: readonly Heading[]) => headings.map((heading) => `${heading.level}:${heading.from}-${heading.to}:${heading.title}`);
/** Where the n-th "Text of" paragraph starts: a place in the text that no heading covers. */
const textAt = (state: EditorState, n: number) => state.doc.toString().indexOf(`Text of ${n}.`);

// Edits that leave every heading's own text alone, so that the headings moved through them are those
// a full walk of the new text finds. Each applies to the state the one before left.
const EDITS: readonly [string, (state: EditorState) => ChangeSpec][] = [
  ['a character typed at the end', (state) => ({ from: state.doc.length, insert: 'x' })],
  ['a word typed before the first section', () => ({ from: 7, insert: 'Intro words.\n' })],
  ['a word typed in the middle', (state) => ({ from: textAt(state, 12), insert: 'middle ' })],
  ['a paragraph deleted', (state) => ({ from: textAt(state, 16), to: textAt(state, 16) + 'Text of 16.'.length })],
  ['two places changed at once', (state) => [{ from: textAt(state, 3), insert: 'a' }, { from: textAt(state, 20), insert: 'b' }]],
  ['nothing changed', () => []],
];

describe('the headings field moved through edits', () => {
  it('holds the headings a full walk of the new text finds, after each edit of a list', () => {
    // The field starts from a tree of the whole text, however slowly the first parse runs. The text
    // is longer than the part a new state parses at once, so the first tree never holds it all:
    // parsing it to the end changes only the parse under way, and a transaction then takes the
    // finished tree (a reconfiguration alone keeps the state's tree as it was).
    const first = EditorState.create({ doc: note(48), extensions: [markdownLanguage()] });
    ensureSyntaxTree(first, first.doc.length, 1e9);
    const parsedFirst = first.update({}).state;
    let state = parsedFirst.update({ effects: StateEffect.appendConfig.of(headingsField) }).state;
    expect(placed(state.field(headingsField))).toEqual(placed(rebuilt(state)));
    for (const [label, edit] of EDITS) {
      const before = state.field(headingsField);
      state = state.update({ changes: edit(state) }).state;
      expect(placed(state.field(headingsField)), label).toEqual(placed(rebuilt(state)));
      // An edit after every heading moves none and keeps the very list.
      if (label === 'a character typed at the end' || label === 'nothing changed') expect(state.field(headingsField), label).toBe(before);
    }
  });

  it('finds the headings of a range and the one before a place as a scan of the list does', () => {
    const state = EditorState.create({ doc: note(12), extensions: [markdownLanguage(), headingsField] });
    const headings = rebuilt(state);
    const length = state.doc.length;
    for (const [from, to] of [[0, 0], [0, length], [5, 90], [headings[3]!.from, headings[3]!.from], [headings[3]!.from + 1, headings[7]!.to], [length, length]] as const) {
      expect(headingsWithin(headings, from, to), `${from}-${to}`).toEqual(headings.filter((heading) => heading.from >= from && heading.from <= to));
    }
    for (const pos of [0, 1, headings[2]!.from - 1, headings[2]!.from, headings[5]!.to, length]) {
      expect(headingAtOrBefore(headings, pos), `${pos}`).toBe([...headings].reverse().find((heading) => heading.from <= pos));
    }
  });
});
