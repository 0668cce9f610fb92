import { describe, expect, it } from 'vitest';
import { quoteRange } from './quoteJump';

const TEXT = 'The laws of England apply.\n\nThe laws of England apply to notices.\n';

describe('the aligned quote', () => {
  it.each([
    ['found as written', { text: 'The laws of England apply.' }, { from: 0, to: 26 }],
    ['found by its occurrence', { text: 'The laws of England apply', occurrence: 2 }, { from: 28, to: 53 }],
    ['gone after an edit, with no approximate match', { text: 'The laws of Scotland apply.' }, null],
    ['empty', { text: '  ' }, null],
  ])('%s', (_name, target, range) => {
    expect(quoteRange(target, TEXT)).toEqual(range);
  });
});
