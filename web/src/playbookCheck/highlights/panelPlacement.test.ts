import { describe, expect, it } from 'vitest';
import { horizontalShift } from './panelPlacement';

describe('the overview panel placement', () => {
  it.each([
    ['inside the column', { left: 100, right: 400 }, 0],
    ['past the right edge', { left: 300, right: 600 }, -108],
    ['past the left edge', { left: 2, right: 302 }, 6],
    ['wider than the column keeps its left edge in', { left: -50, right: 600 }, 58],
  ])('%s', (_name, panel, shift) => {
    expect(horizontalShift(panel, { left: 0, right: 500 })).toBe(shift);
  });
});
