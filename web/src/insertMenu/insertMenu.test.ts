import { describe, expect, it } from 'vitest';
import { codeInfoString, filterItems, languageSuggestions, moveActive, NO_MATCH_TEXT, tableOfContents } from './menuItems';
import { slashEnds } from './slashTrigger';

describe('insert menu filter', () => {
  it.each([
    ['ta', ['Table', 'Table of contents']],
    ['mermaid', ['Chart']],
    ['  GANTT ', ['Chart']],
    ['', ['Table', 'Chart', 'Table of contents', 'Code', 'Image', 'Ask AI', 'Run Ostrel']],
    ['zzz', []],
  ])('query %j keeps %j', (query, labels) => {
    expect(filterItems(query).map((item) => item.label)).toEqual(labels);
  });

  it('has the empty text', () => expect(NO_MATCH_TEXT).toBe('No matching insert'));

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [6, 0, 2, 1],
  ])('moves the active item from %i by %i in %i items to %i', (index, delta, length, expected) => expect(moveActive(index, delta, length)).toBe(expected));
});

describe('code blocks', () => {
  it.each([
    ['C++ ', 'c++'],
    ['Java Script', 'javascript'],
    ['  F#', 'f#'],
    ['objective-c; rm', 'objective-crm'],
  ])('info string of %j is %j', (typed, info) => expect(codeInfoString(typed)).toBe(info));

  it('suggests the defaults, then names starting with the text before those containing it', () => {
    expect(languageSuggestions('')).toEqual(['json', 'sql', 'bash', 'yaml', 'javascript', 'typescript', 'python', 'rust']);
    expect(languageSuggestions('sc', ['css', 'javascript', 'scala', 'scheme', 'scss'])).toEqual(['scala', 'scheme', 'scss', 'javascript']);
    const many = Array.from({ length: 12 }, (_, index) => `py${index}`);
    expect(languageSuggestions('py', ['happy', ...many])).toEqual(many.slice(0, 8));
    expect(languageSuggestions('Python')).toContain('python');
  });
});

describe('table of contents', () => {
  const h = (from: number, level: number, title: string, anchor = title.toLowerCase()) => ({ from, level, title, anchor });

  it('leaves out the heading holding the position and indents by rank', () => {
    const headings = [h(0, 1, 'Doc'), h(10, 2, 'A [x]', 'a-x'), h(20, 3, 'A1'), h(30, 2, 'B')];
    expect(tableOfContents(headings, 5, 3)).toBe('- [A \\[x\\]](#a-x)\n  - [A1](#a1)\n- [B](#b)');
    expect(tableOfContents(headings, 35, 1)).toBe('- [Doc](#doc)');
  });

  it('lists level-2 headings at depth 1 when the document starts at level 2', () => {
    const headings = [h(0, 2, 'One'), h(10, 3, 'Deep'), h(20, 2, 'Two')];
    expect(tableOfContents(headings, 100, 1)).toBe('- [One](#one)');
    expect(tableOfContents(headings, 5, 1)).toBe('- [Two](#two)');
    expect(tableOfContents([h(0, 2, 'One'), h(10, 2, 'Two')], -1, 1)).toBe('- [One](#one)\n- [Two](#two)');
  });

  it('is empty below the only heading', () => {
    expect(tableOfContents([h(0, 1, 'Only')], 20, 3)).toBe('');
  });
});

describe('slash trigger end rules', () => {
  const line = { from: 0, to: 20 };
  it.each([
    ['caret after the query', { slash: 4, head: 7, empty: true, query: 'ta' }, false],
    ['selection not empty', { slash: 4, head: 7, empty: false, query: 'ta' }, true],
    ['caret before the slash', { slash: 4, head: 4, empty: true, query: '' }, true],
    ['caret beyond the line', { slash: 4, head: 21, empty: true, query: 'ta' }, true],
    ['query with a space', { slash: 4, head: 9, empty: true, query: 'ta b' }, true],
  ])('%s', (_name, at, ends) => {
    expect(slashEnds(at.slash, at.head, at.empty, line, at.query)).toBe(ends);
  });
});
