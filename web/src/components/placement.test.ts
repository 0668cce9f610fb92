import { describe, expect, it } from 'vitest';
import { isEntirelyOutside, placeAtAnchor, placeAtPoint, placeSubmenu } from './placement';

const viewport = { width: 1000, height: 800 };
const rect = (left: number, top: number, width: number, height: number) => ({ left, top, right: left + width, bottom: top + height });

describe('placement', () => {
  it('opens below its anchor when there is room', () => {
    expect(placeAtAnchor(rect(100, 100, 80, 20), { width: 200, height: 300 }, viewport)).toEqual({ top: 122, left: 100 });
  });

  it('near the bottom-right corner it opens above the anchor, inside the margin', () => {
    expect(placeAtAnchor(rect(950, 760, 40, 20), { width: 200, height: 300 }, viewport)).toEqual({ top: 458, left: 792 });
  });

  it('a tall surface near the top flips but never above the margin', () => {
    expect(placeAtAnchor(rect(10, 50, 40, 20), { width: 100, height: 780 }, viewport)).toEqual({ top: 8, left: 10 });
  });

  it('a point is pulled back where the surface would overflow', () => {
    expect(placeAtPoint({ x: 990, y: 790 }, { width: 100, height: 50 }, viewport)).toEqual({ top: 742, left: 892 });
    expect(placeAtPoint({ x: 20, y: 30 }, { width: 100, height: 50 }, viewport)).toEqual({ top: 30, left: 20 });
  });

  it('a submenu goes right of its item, or left when it would pass the edge', () => {
    expect(placeSubmenu(rect(100, 100, 200, 30), { width: 180, height: 100 }, viewport)).toEqual({ top: 96, left: 302 });
    expect(placeSubmenu(rect(700, 750, 200, 30), { width: 180, height: 100 }, viewport)).toEqual({ top: 692, left: 518 });
  });

  it('tells an anchor scrolled out of its container', () => {
    const container = rect(0, 100, 300, 200);
    expect(isEntirelyOutside(rect(10, 60, 50, 20), container)).toBe(true);
    expect(isEntirelyOutside(rect(10, 90, 50, 20), container)).toBe(false);
  });
});
