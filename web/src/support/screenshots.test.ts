import { describe, expect, it } from 'vitest';
import { finishRect } from './screenshots';

describe('finishRect', () => {
  it.each([
    [{ x: 10, y: 10 }, { x: 50.4, y: 40.6 }, { x: 10, y: 10, width: 40, height: 31 }],
    [{ x: 50, y: 40 }, { x: 10, y: 10 }, { x: 10, y: 10, width: 40, height: 30 }],
    [{ x: -20, y: -5 }, { x: 500, y: 300 }, { x: 0, y: 0, width: 200, height: 100 }],
    [{ x: 10, y: 10 }, { x: 11, y: 80 }, null],
    [{ x: 10, y: 10 }, { x: 80, y: 11.2 }, null],
  ])('from %j to %j in a 200 x 100 image', (start, end, expected) => {
    expect(finishRect(start, end, 200, 100)).toEqual(expected);
  });
});
