import { describe, expect, it } from 'vitest';
import { dateTime, duration, rulesAfterUndo, shortDate, textDigest, toolLabel } from './formats';

describe('chat formats', () => {
  it.each([
    [950, '950ms'],
    [59_940, '59.9s'],
    [59_960, '1m 0s'],
    [125_000, '2m 5s'],
  ])('%i ms is %s', (ms, text) => expect(duration(ms)).toBe(text));

  it('writes dates in short English form', () => {
    expect(shortDate('2026-03-05T15:07:00')).toBe('Mar 5, 2026');
    expect(dateTime('2026-03-05T15:07:00')).toBe('Mar 5, 2026, 3:07 PM');
    expect(dateTime('2026-03-05T00:05:00')).toBe('Mar 5, 2026, 12:05 AM');
    expect(shortDate('not a date')).toBeNull();
  });

  it('labels tools, an Ostrel call by its recipe', () => {
    expect(toolLabel('semantic_search', {})).toBe('RAG');
    expect(toolLabel('execute_ostrel', { ostrel_id: 'plain-summary' })).toBe('Plain Summary');
    expect(toolLabel('new_tool_x', {})).toBe('new tool x');
  });

  it('counts words and the headings outside fenced code', () => {
    const words = Array.from({ length: 118 }, () => 'w').join(' ');
    expect(textDigest(`# One\n${words}`)).toBe('~120 words');
    expect(textDigest(`# One\n## Two\n${Array.from({ length: 116 }, () => 'w').join(' ')}`)).toBe('~120 words · 2 sections');
    expect(textDigest('# One\n```\n# not a heading\n```\nword')).toBe('~9 words');
  });
});

describe('undoing a saved rule', () => {
  const rules = (count: number) => Array.from({ length: count }, (_, index) => `r${index}`);
  it('brings back the oldest rule the added one pushed out', () => {
    const before = rules(10);
    expect(rulesAfterUndo(before, ['new'], [...before.slice(1), 'new'])).toEqual(before);
  });
  it('removes only the added rules when nothing was pushed out', () => {
    expect(rulesAfterUndo(['a'], ['b'], ['a', 'b', 'c'])).toEqual(['a', 'c']);
  });
  it('does not bring back a rule the user removed when there is no room for it', () => {
    expect(rulesAfterUndo(['a', 'b'], ['c'], ['b', 'c'])).toEqual(['b']);
  });
});
