import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, type TransactionSpec } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdownLanguage } from '../extensions';
import { cycleNumbering, listEnter, listIndent, listOutdent, taskLineEnter } from './listCommands';
import { formatOfRun, linesOf, nextMarker, parseListLine, siblingRun } from './listLine';
import { fromRoman, toRoman } from './romanNumerals';

/** A state from text with "|" marking the caret. */
function stateOf(marked: string): EditorState {
  const caret = marked.indexOf('|');
  const doc = marked.slice(0, caret) + marked.slice(caret + 1);
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(caret), extensions: [markdownLanguage()] });
  ensureSyntaxTree(state, state.doc.length, 1000);
  // The parse finished after the state was made: a transaction takes the whole tree into it.
  return state.update({}).state;
}

/** The text after the command with "|" at the caret, or null when the command does not handle the key. */
function run(command: (state: EditorState) => TransactionSpec | null, marked: string): string | null {
  const state = stateOf(marked);
  const spec = command(state);
  if (spec === null) return null;
  const next = state.update(spec).state;
  const head = next.selection.main.head;
  const text = next.doc.toString();
  return `${text.slice(0, head)}|${text.slice(head)}`;
}

describe('roman numerals', () => {
  it.each([
    [4, 'iv'],
    [9, 'ix'],
    [14, 'xiv'],
    [99, 'xcix'],
    [1994, 'mcmxciv'],
  ])('%i is written %s and read back', (value, text) => {
    expect(toRoman(value)).toBe(text);
    expect(fromRoman(text)).toBe(value);
    expect(fromRoman(text.toUpperCase())).toBe(value);
  });

  it.each(['iiii', 'vx', 'Iv', 'ic', ''])('%s is not a numeral', (text) => expect(fromRoman(text)).toBeNull());
});

describe('list lines', () => {
  it('parses indentation, marker, box and content', () => {
    expect(parseListLine('  - [x] done')).toEqual({ indentText: '  ', indent: 2, marker: '-', suffix: '[x]', content: 'done', prefixLength: 8 });
    expect(parseListLine('iv. four')?.marker).toBe('iv.');
    expect(parseListLine('c. third')?.marker).toBe('c.');
  });

  it.each(['-no space', 'iiii. bad', 'ic. bad', 'c1. no', 'c.x glued', 'text'])('refuses %s', (line) => {
    expect(parseListLine(line)).toBeNull();
  });

  it('reads a single i as roman and a single j as alphabetical, and a long numeral makes the run roman', () => {
    expect(formatOfRun(['i.'])).toBe('roman');
    expect(formatOfRun(['j.'])).toBe('alpha');
    expect(formatOfRun(['I.'])).toBe('roman-upper');
    expect(formatOfRun(['h.', 'i.'])).toBe('alpha');
    expect(formatOfRun(['i.', 'ii.'])).toBe('roman');
  });

  it('starts a new run after a gap when the numbers do not follow', () => {
    const lines = linesOf('1. a\n2. b\n3. c\n4. d\n5. e\n\n1. new');
    expect(siblingRun(lines, 6)).toEqual(['1.']);
    expect(siblingRun(linesOf('1. a\n\n2. b'), 2)).toEqual(['1.', '2.']);
  });

  it.each([
    ['3.', 'numeric', '4.'],
    ['iv.', 'roman', 'v.'],
    ['IX.', 'roman-upper', 'X.'],
    ['z.', 'alpha', 'a.'],
    ['Z.', 'alpha-upper', 'A.'],
    ['*', 'unordered', '*'],
  ] as const)('after %s (%s) comes %s', (last, format, next) => expect(nextMarker(last, format)).toBe(next));
});

describe('Enter in a list', () => {
  it.each([
    ['after an item numbered 3', '1. a\n2. b\n3. c|', '1. a\n2. b\n3. c\n4. |'],
    ['after the roman item four', 'i. a\nii. b\niii. c\niv. d|', 'i. a\nii. b\niii. c\niv. d\nv. |'],
    ['after the letter z', 'z. last|', 'z. last\na. |'],
    ['after roman one, two, three', 'i. a\nii. b\niii. c|', 'i. a\nii. b\niii. c\niv. |'],
    ['after a restarted run', '5. e\n\n1. new|', '5. e\n\n1. new\n2. |'],
    ['on an empty bullet at the margin (ends the list with a blank line)', '- a\n- |', '- a\n\n|'],
    ['on an indented empty item (outdents after a blank line)', '- a\n    - |', '- a\n\n  |'],
    ['on an empty first item', '- |', '|'],
    ['on an empty item after a blank line', '- a\n\n- |', '- a\n\n|'],
  ])('%s', (_name, before, after) => expect(run(listEnter, before)).toBe(after));

  it('splits a checked task item into a new unchecked one with the same marker', () => {
    expect(run(listEnter, '* [x] first |second')).toBe('* [x] first \n* [ ] |second');
  });

  it('moves the whole content when the caret stands in the prefix', () => {
    expect(run(listEnter, '-| item')).toBe('-\n- |item');
  });

  it('leaves lines that are no list lines and code blocks to other keys', () => {
    expect(run(listEnter, 'plain|')).toBeNull();
    expect(run(listEnter, '```\n- item|\n```')).toBeNull();
  });

  it('continues and ends standalone task lines', () => {
    expect(run(taskLineEnter, '[ ] buy |milk')).toBe('[ ] buy \n[ ] |milk');
    expect(run(taskLineEnter, '[x] |')).toBe('|');
  });
});

describe('Tab and Shift-Tab', () => {
  it('nests a numbered item as a letter, then as a roman numeral', () => {
    const once = run(listIndent, '1. a\n2. b|');
    expect(once).toBe('1. a\n  a. b|');
    expect(run(listIndent, once!)).toBe('1. a\n    i. b|');
  });

  it('nests a bullet as a letter unless a nested bullet stands nearby', () => {
    expect(run(listIndent, '- a\n- b|')).toBe('- a\n  a. b|');
    expect(run(listIndent, '- a\n  - nested\n- b|')).toBe('- a\n  - nested\n  - b|');
  });

  it('keeps the caret in the content and the task box', () => {
    expect(run(listIndent, '- [ ] to|do')).toBe('  a. [ ] to|do');
  });

  it('un-nests, and leaves an item at the margin alone', () => {
    expect(run(listOutdent, '1. a\n  a. b|')).toBe('1. a\n1. b|');
    expect(run(listOutdent, '- a|')).toBeNull();
  });
});

describe('cycling the numbering style', () => {
  it('goes bullets, numbers, letters, roman, capitals and bullets again', () => {
    let text = '- a|\n- b\n- c';
    const seen: string[] = [];
    for (let press = 0; press < 5; press += 1) {
      text = run(cycleNumbering, text)!;
      seen.push(text.replace('|', '').split('\n').map((line) => line.split(' ')[0]).join(','));
    }
    expect(seen).toEqual(['1.,2.,3.', 'a.,b.,c.', 'i.,ii.,iii.', 'A.,B.,C.', '-,-,-']);
  });

  it('keeps task boxes and leaves deeper items alone', () => {
    expect(run(cycleNumbering, '- [ ] a|\n  - sub\n- b')?.replace('|', '')).toBe('1. [ ] a\n  - sub\n2. b');
  });
});
