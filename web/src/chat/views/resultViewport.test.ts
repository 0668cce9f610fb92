import { describe, expect, it } from 'vitest';
import { chipTexts, isLongContent } from './ResultViewport';

describe('the collapsible result viewport', () => {
  it.each([
    [364, false],
    [365, true],
    [100, false],
  ])('content of %i px counts as long: %s', (height, long) => expect(isLongContent(height)).toBe(long));

  it.each([
    ['collapsed preview with a digest', { collapsed: true, long: true, forced: false, mode: 'preview', digest: '~420 words' }, { text: 'Show all · ~420 words', label: 'Show all · ~420 words' }],
    ['collapsed preview without a digest', { collapsed: true, long: true, forced: false, mode: 'preview' }, { text: 'Show all', label: 'Show all' }],
    ['collapsed digest', { collapsed: true, long: true, forced: false, mode: 'digest', digest: '3 items' }, { text: '3 items', label: 'Show result (3 items)' }],
    ['collapsed digest without one', { collapsed: true, long: false, forced: true, mode: 'digest' }, { text: 'Show result', label: 'Show result' }],
    ['open and long', { collapsed: false, long: true, forced: false, mode: 'preview', digest: 'x' }, { text: 'Show less', label: 'Show less' }],
    ['open and short', { collapsed: false, long: false, forced: false, mode: 'preview' }, null],
  ] as const)('%s', (_name, state, chip) => expect(chipTexts(state)).toEqual(chip));
});
