import { describe, expect, it } from 'vitest';
import { outlineOf, rowsOf, type Box } from './rectOutline';
import { surfaceJoinTolerance, surfaceOutline } from '../selectionLayer/surfaceOutline';

const r = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });

describe('rows from rectangles', () => {
  it.each([
    ['pieces of one line that touch become one row', [r(0, 0, 40, 20), r(40.5, 0.5, 60, 20)], [r(0, 0, 60, 20)]],
    ['pieces with a gap stay apart', [r(0, 0, 40, 20), r(45, 0, 60, 20)], [r(0, 0, 40, 20), r(45, 0, 60, 20)]],
    ['slivers and flat rectangles are dropped', [r(0, 0, 0.4, 20), r(0, 5, 50, 5), r(10, 20, 30, 40)], [r(10, 20, 30, 40)]],
    ['rows come out sorted by top', [r(0, 20, 10, 40), r(0, 0, 10, 20)], [r(0, 0, 10, 20), r(0, 20, 10, 40)]],
  ])('%s', (_name, rects, rows) => {
    expect(rowsOf(rects)).toEqual(rows);
  });
});

describe('shapes and their paths', () => {
  it.each([
    {
      name: 'one line is one rounded rectangle',
      rects: [r(0, 0, 100, 20)],
      paths: ['M100 3 L100 17 Q100 20 97 20 L3 20 Q0 20 0 17 L0 3 Q0 0 3 0 L97 0 Q100 0 100 3 Z'],
    },
    {
      name: 'three full lines are one shape with only the outer corners',
      rects: [r(0, 0, 100, 20), r(0, 20, 100, 40), r(0, 40, 100, 60)],
      paths: ['M100 3 L100 57 Q100 60 97 60 L3 60 Q0 60 0 57 L0 3 Q0 0 3 0 L97 0 Q100 0 100 3 Z'],
    },
    {
      name: 'the end of a line and the start of the next that overlap are one stepped shape, the 1 px gap closed',
      rects: [r(50, 0, 100, 20), r(0, 21, 70, 41)],
      paths: [
        'M100 3 L100 17 Q100 20 97 20 L73 20 Q70 20 70 23 L70 38 Q70 41 67 41 L3 41 Q0 41 0 38 L0 23 Q0 20 3 20 L47 20 Q50 20 50 17 L50 3 Q50 0 53 0 L97 0 Q100 0 100 3 Z',
      ],
    },
    {
      name: 'lines that do not overlap are two shapes',
      rects: [r(80, 0, 100, 20), r(0, 20, 40, 40)],
      paths: [
        'M100 3 L100 17 Q100 20 97 20 L83 20 Q80 20 80 17 L80 3 Q80 0 83 0 L97 0 Q100 0 100 3 Z',
        'M40 23 L40 37 Q40 40 37 40 L3 40 Q0 40 0 37 L0 23 Q0 20 3 20 L37 20 Q40 20 40 23 Z',
      ],
    },
    {
      name: 'lines further apart than the join tolerance are two shapes',
      rects: [r(0, 0, 100, 20), r(0, 30, 100, 50)],
      paths: [
        'M100 3 L100 17 Q100 20 97 20 L3 20 Q0 20 0 17 L0 3 Q0 0 3 0 L97 0 Q100 0 100 3 Z',
        'M100 33 L100 47 Q100 50 97 50 L3 50 Q0 50 0 47 L0 33 Q0 30 3 30 L97 30 Q100 30 100 33 Z',
      ],
    },
    {
      name: 'a wider join tolerance closes a larger gap',
      rects: [r(0, 0, 100, 20), r(0, 30, 100, 50)],
      joinTolerance: 12,
      paths: ['M100 3 L100 47 Q100 50 97 50 L3 50 Q0 50 0 47 L0 3 Q0 0 3 0 L97 0 Q100 0 100 3 Z'],
    },
    {
      name: 'a line with two pieces does not join the line below',
      rects: [r(0, 0, 40, 20), r(60, 0, 100, 20), r(0, 20, 100, 40)],
      paths: [
        'M40 3 L40 17 Q40 20 37 20 L3 20 Q0 20 0 17 L0 3 Q0 0 3 0 L37 0 Q40 0 40 3 Z',
        'M100 3 L100 17 Q100 20 97 20 L63 20 Q60 20 60 17 L60 3 Q60 0 63 0 L97 0 Q100 0 100 3 Z',
        'M100 23 L100 37 Q100 40 97 40 L3 40 Q0 40 0 37 L0 23 Q0 20 3 20 L97 20 Q100 20 100 23 Z',
      ],
    },
    {
      name: 'a short edge limits the rounding to half its length, coordinates at two decimals, relative to the box',
      rects: [r(10.333, 5, 20.006, 7)],
      paths: ['M9.67 1 Q9.67 2 8.67 2 L1 2 Q0 2 0 1 Q0 0 1 0 L8.67 0 Q9.67 0 9.67 1 Z'],
    },
  ])('$name', ({ rects, joinTolerance, paths }) => {
    expect(outlineOf(rects, { joinTolerance })?.paths).toEqual(paths);
  });

  it('gives the bounding box and keeps corners on a seam sharp, saying which edge has it', () => {
    const outline = outlineOf([r(10, 5, 110, 25), r(10, 25, 60, 45)], { seams: [45] });
    expect(outline).toEqual({
      left: 10,
      top: 5,
      width: 100,
      height: 40,
      paths: ['M100 3 L100 17 Q100 20 97 20 L53 20 Q50 20 50 23 L50 40 L0 40 L0 3 Q0 0 3 0 L97 0 Q100 0 100 3 Z'],
      seamTop: false,
      seamBottom: true,
    });
    expect(outlineOf([r(0, 0, 50, 20)], { seams: [0.4] })).toMatchObject({ seamTop: true, seamBottom: false });
  });

  it('draws nothing for nothing', () => {
    expect(outlineOf([])).toBeNull();
    expect(outlineOf([r(0, 0, 0.2, 20)])).toBeNull();
  });
});

describe('outline over other surfaces', () => {
  it.each([
    ['no gaps keep the plain tolerance', [r(0, 0, 10, 20), r(0, 20, 10, 40)], 1.5],
    ['a gap of 6 px between lines is closed', [r(0, 0, 10, 20), r(0, 26, 10, 46)], 6.5],
    ['the largest small gap wins', [r(0, 0, 10, 20), r(0, 24, 10, 44), r(0, 54, 10, 74)], 10.5],
    ['a gap over 12 px (the next paragraph) is left open', [r(0, 0, 10, 20), r(0, 40, 10, 60)], 1.5],
  ])('%s', (_name, rects, tolerance) => {
    expect(surfaceJoinTolerance(rects)).toBe(tolerance);
  });

  it('joins the lines of a message into one shape', () => {
    expect(surfaceOutline([r(0, 26, 80, 46), r(20, 0, 100, 20)])?.paths).toHaveLength(1);
  });
});
