import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState } from '@codemirror/state';
import { markdownLanguage } from '../../editor/extensions';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { formattingAllowed } from '../../editor/markdown/formatting';
import { calculationScopeOf, evaluateCellText, isCalculationLineAt } from '../api';
import { calculations } from './calculations';
import { calculationField } from './calculationField';
import { derivedOf, occurrencesOf } from './derived';
import { selectionKind } from './selectionKind';
import { CompletionContext } from '@codemirror/autocomplete';
import { calculationCompletions } from './completion';

function stateOf(doc: string, cursor = 0, mermaid = true): EditorState {
  const state = EditorState.create({
    doc,
    selection: EditorSelection.cursor(cursor),
    extensions: [markdownLanguage(), calculations(), renderMermaidFacet.of(mermaid)],
  });
  ensureSyntaxTree(state, doc.length, 1000);
  return state.update({}).state;
}

/** Types `text` at `pos` as the user would, or deletes `from`..`to` with the delete event. */
function type(state: EditorState, pos: number, text: string): EditorState {
  return state.update({ changes: { from: pos, insert: text }, selection: EditorSelection.cursor(pos + text.length), userEvent: 'input.type' }).state;
}

function erase(state: EditorState, from: number, to: number): EditorState {
  return state.update({ changes: { from, to }, selection: EditorSelection.cursor(from), userEvent: 'delete.backward' }).state;
}

const DOC = ['$rate = 2', '$ $rate * 3 // $rate in a comment stays', '', '| Item | Cost |', '|---|---|', '| A | $rate * 10 |', '| B | the $rate word |', '', '```mermaid', 'pie', '  "Rate" : $rate', '  "$rate" : 1', '```'].join('\n');

describe('renaming a definition', () => {
  it('renames its references in lines, table cells that are one expression and diagram bodies', () => {
    const renamed = type(stateOf(DOC, 5), 5, 's');
    expect(renamed.doc.toString()).toBe(DOC.replace('$rate = 2', '$rates = 2').replace('$ $rate * 3', '$ $rates * 3').replace('| A | $rate * 10 |', '| A | $rates * 10 |').replace('"Rate" : $rate', '"Rate" : $rates'));
  });

  it('leaves diagram bodies alone while diagrams are not drawn', () => {
    const renamed = type(stateOf(DOC, 5, false), 5, 's');
    expect(renamed.doc.line(11).text).toBe('  "Rate" : $rate');
  });

  it('waits while the name is invalid and completes when it is valid again', () => {
    let state = stateOf('$ab = 1\n$ $ab + 1', 3);
    state = erase(state, 1, 3);
    expect(state.doc.toString()).toBe('$ = 1\n$ $ab + 1');
    state = type(state, 1, 'x');
    expect(state.doc.toString()).toBe('$x = 1\n$ $x + 1');
  });

  it('does not rename onto a name already defined, nor during composition', () => {
    const taken = type(stateOf('$a = 1\n$ab = 2\n$ $a', 2), 2, 'b');
    expect(taken.doc.toString()).toBe('$ab = 1\n$ab = 2\n$ $a');
    const composing = stateOf('$a = 1\n$ $a', 2).update({ changes: { from: 2, insert: 'b' }, userEvent: 'input.type.compose' }).state;
    expect(composing.doc.toString()).toBe('$ab = 1\n$ $a');
  });
});

/** What the field gives for a state, as the editor reads it: outcomes, line places and coloured names. */
function drawn(state: EditorState) {
  const result = state.field(calculationField);
  return {
    entries: [...result.entries].map(([line, outcome]) => [line, outcome.value ?? null, outcome.error?.message ?? null]),
    lines: result.model.lines.map((line) => [line.lineNumber, line.source, state.doc.line(line.lineNumber).text]),
    definitions: [...result.model.definitions].map(([name, line]) => [name, line.lineNumber]),
    occurrences: occurrencesOf(state).map((item) => [item.name, item.from, item.to, state.sliceDoc(item.from, item.to)]),
    chips: [...derivedOf(state).chips.values()].map((chip) => [chip.line, chip.text, chip.tier]),
    runs: derivedOf(state).runs,
  };
}

const MOVED = ['Prose before.', '$a = 2', '| x | y |', '|---|---|', '| 1 | 2 |', '$b = $a * 3', '```mermaid', 'pie', '  "A" : $a', '```', '$ $b + 1'].join('\n');

describe('the editor field through edits', () => {
  const at = (needle: string) => MOVED.indexOf(needle);
  const cases: readonly [string, number, number, string][] = [
    ['typing in prose', at('before') + 6, at('before') + 6, 'xyz'],
    ['typing in a table cell', at('| 1') + 3, at('| 1') + 3, '00'],
    ['deleting in a table cell', at('| 1') + 2, at('| 1') + 3, ''],
    ['a new line in prose', at('before'), at('before'), '\n'],
    ['prose made a calculation line', 0, 0, '$c = 5 '],
    ['a definition changed', at('$a = 2') + 5, at('$a = 2') + 6, '7'],
    ['a fence opened in prose', 0, 0, '``` '],
    ['a front matter rule', 0, 13, '---'],
    ['typing in a diagram body', at('"A"') + 2, at('"A"') + 2, 'B'],
    ['typing in an expression line', at('$ $b + 1') + 8, at('$ $b + 1') + 8, '0'],
    ['a reference typed into an expression line', at('$ $b + 1') + 8, at('$ $b + 1') + 8, ' + $a * 2'],
    ['a name in an expression line made unknown', at('$ $b') + 3, at('$ $b') + 4, 'z'],
    ['an expression line made a definition', at('$ $b') + 1, at('$ $b') + 1, 'c ='],
    ['an expression line made prose', at('$ $b'), at('$ $b') + 1, ''],
    ['prose made an expression line', 0, 0, '$ 2 * $a '],
    ['typing in a definition referred to', at('$a = 2') + 6, at('$a = 2') + 6, '5'],
    ['a line between calculation lines edited', at('| 1'), at('| 1 | 2 |'), '$ 7'],
  ];
  it.each(cases)('gives what a fresh evaluation gives after %s', (_name, from, to, insert) => {
    const before = stateOf(MOVED);
    drawn(before);
    const edited = before.update({ changes: { from, to, insert } }).state;
    expect(drawn(edited)).toEqual(drawn(stateOf(edited.doc.toString())));
  });
});

describe('the editor field', () => {
  it('follows edits and keeps its result while the text stays', () => {
    const state = stateOf('$a = 2\n$ $a * 21');
    const edited = state.update({ changes: { from: 5, to: 6, insert: '3' } }).state;
    expect(edited.field(calculationField).entries.get(2)?.value).toBe(63);
    expect(edited.update({ selection: EditorSelection.cursor(0) }).state.field(calculationField)).toBe(edited.field(calculationField));
  });

  it('keeps the scope tables evaluate against while an edit changes no definition', () => {
    const state = stateOf('$a = 2\n$ $a * 21');
    const edited = state.update({ changes: { from: state.doc.length, insert: '0' } }).state;
    expect(edited.field(calculationField).entries.get(2)?.value).toBe(420);
    expect(calculationScopeOf(edited)).toBe(calculationScopeOf(state));
  });

  it('keeps its result while a `$` line that reads as prose is typed into, and is right after an edit in the middle of a long chain', () => {
    const lines = ['$v1 = 1'];
    for (let number = 2; number <= 150; number += 1) lines.push(`$v${number} = $v${number - 1} + ${number}`);
    let state = stateOf(`${lines.join('\n')}\n$ $v150 * 2`);
    expect(state.field(calculationField).entries.get(151)?.value).toBe(150 * 151);
    state = type(state, state.doc.length, 'x');
    const prose = state.field(calculationField);
    expect(prose.model.lineByNumber.has(151)).toBe(false);
    for (const text of ['x', ' ', 'y']) state = type(state, state.doc.length, text);
    expect(state.field(calculationField)).toBe(prose);
    expect(derivedOf(state).chips.has(151)).toBe(false);
    state = erase(state, state.doc.length - 4, state.doc.length);
    expect(state.field(calculationField).entries.get(151)?.value).toBe(150 * 151);
    const middle = state.doc.line(75);
    state = type(state, middle.to, '0');
    expect(state.doc.line(75).text).toBe('$v75 = $v74 + 750');
    expect(state.field(calculationField).entries.get(151)?.value).toBe(150 * 151 + 2 * 675);
    expect(drawn(state)).toEqual(drawn(stateOf(state.doc.toString())));
  });

  it('gives chips their tiers and derived lists once per result', () => {
    const state = stateOf('$a = 2\n$b = $a + 1\n$ $b\n$c = 1 / 0\n\n$ 1');
    const derived = derivedOf(state);
    expect([...derived.chips.values()].map((chip) => [chip.text, chip.tier, chip.tooltip])).toEqual([
      ['2', 'echo', 'Click to copy'],
      ['3', 'value', 'Click to copy'],
      ['3', 'answer', 'Click to copy'],
      ['#div/0', 'error', ''],
      ['1', 'answer', 'Click to copy'],
    ]);
    expect(derived.runs).toEqual([{ fromLine: 1, toLine: 4 }, { fromLine: 6, toLine: 6 }]);
    expect(derivedOf(state.update({ selection: EditorSelection.cursor(1) }).state)).toBe(derived);
  });

  it('evaluates table cells against the scope', () => {
    const state = stateOf('$a = 2\n$p = 5%');
    const scope = calculationScopeOf(state);
    expect(calculationScopeOf(state)).toBe(scope);
    expect([
      evaluateCellText('$a * 3', scope),
      evaluateCellText(' $nope + 1 ', scope),
      evaluateCellText('12', scope),
      evaluateCellText('the $a word', scope),
      evaluateCellText('if(1; 2; $a)', scope),
      evaluateCellText('$p', scope),
    ]).toEqual([{ text: '6', isError: false }, { text: '#unresolved', isError: true }, null, null, null, { text: '5%', isError: false }]);
  });
});

describe('selection kind', () => {
  it.each([
    ['calculation lines', '$a = 1\n$ $a', 0, 10, 'calculation'],
    ['prose and a calculation line', 'Text\n$a = 1', 0, 8, 'prose'],
    ['a code block', '```\ncode here\n```', 4, 8, 'code'],
    ['inline code', 'a `code` b', 3, 6, 'code'],
  ])('%s', (_name, doc, from, to, kind) => {
    const state = stateOf(doc).update({ selection: EditorSelection.range(from, to) }).state;
    expect(selectionKind(state)).toBe(kind);
  });

  it('tells the formatting keys and the table widget which lines are calculations', () => {
    const state = stateOf('$a = 1\nText').update({ selection: EditorSelection.range(0, 4) }).state;
    expect(formattingAllowed(state)).toBe(false);
    expect([isCalculationLineAt(state, 2), isCalculationLineAt(state, 8)]).toEqual([true, false]);
  });
});

describe('completion of names', () => {
  const DEFS = '$a = 1\n$b = 2 > 1\n';
  function offered(doc: string, at = doc.length, mermaid = true) {
    const state = stateOf(doc, at, mermaid);
    const result = calculationCompletions(new CompletionContext(state, at, false));
    return result === null ? null : result.options.map((option) => `${option.label}=${option.detail}`);
  }

  it.each([
    ['in a calculation line', `${DEFS}$ $a + $`, ['$a=1', '$b=true']],
    ['on a line that is only $', `${DEFS}$`, ['$a=1', '$b=true']],
    ['not in the comment part', `${DEFS}$ 1 // see $`, null],
    ['not in prose', `${DEFS}Costs $`, null],
    ['in a diagram body only names of numbers', `${DEFS}\n\`\`\`mermaid\npie\n  "A" : $`, ['$a=1']],
    ['not inside a quoted label being typed', `${DEFS}\n\`\`\`mermaid\npie\n  "$`, null],
    ['not in a diagram comment', `${DEFS}\n\`\`\`mermaid\npie\n  "A" : 1 %% $`, null],
  ])('%s', (_name, doc, expected) => {
    expect(offered(doc)).toEqual(expected);
  });

  it('offers nothing in a diagram body while diagrams are not drawn', () => {
    expect(offered(`${DEFS}\n\`\`\`mermaid\npie\n  "A" : $`, undefined, false)).toBeNull();
  });
});
