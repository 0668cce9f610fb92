import { describe, expect, it } from 'vitest';
import { decideLine, discardedLine, durationText, highlightBadge } from './cardTexts';

describe('the result card texts', () => {
  it.each([
    [200, '1 s'],
    [59_400, '59 s'],
    [60_000, '1 min'],
    [125_000, '2 min 5 s'],
  ])('a duration of %i ms reads %s', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });

  it.each([
    [2, 2, { ok: true, text: '✓ 2 highlights applied' }],
    [1, 0, { ok: false, text: '⚠ 1 issue found, but no fragments matched in the document' }],
    [3, 2, { ok: false, text: '⚠ 2 of 3 highlights applied (1 fragment not found)' }],
    [0, 0, null],
  ])('the badge of %i findings with %i ranges', (total, resolved, badge) => {
    expect(highlightBadge(total, resolved)).toEqual(badge);
  });

  it('tells what is left to decide and what was discarded', () => {
    expect(decideLine(0, { decided: 0, total: 0 })).toBe('Nothing to decide on.');
    expect(decideLine(2, { decided: 1, total: 3 })).toBe('2 to decide on. Decided 1 of 3.');
    expect(discardedLine(0)).toBeNull();
    expect(discardedLine(1)).toBe('1 finding from the model was not usable and was discarded.');
  });
});
