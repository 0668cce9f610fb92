// The page's import structure: no file takes part in an import circle, and the shared state imports
// no feature. The figures come from scripts/import-graph.mjs, which reads the sources as they are.

import { describe, expect, it } from 'vitest';
import { figures, floorOf } from '../scripts/import-graph.mjs';

describe('the page import structure', () => {
  const result = figures();

  it('has no import circle among its files', () => {
    const circles = result.fileCircles.map((circle) => circle.join(' '));
    expect(circles).toEqual([]);
  });

  it('keeps the shared state free of imports from the floors above', () => {
    const upFromBelow = result.upward.filter(([from]) => floorOf(from) === 'state').map(([from, to]) => `${from} -> ${to}`);
    expect(upFromBelow).toEqual([]);
  });
});
