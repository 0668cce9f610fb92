// The outline of a selection: rectangles (one per piece of a line, as the editor measures them) become
// rows, rows that follow each other closely become one shape, and each shape becomes one closed SVG
// path with rounded corners. Corners that lie on a seam line (where a text outline meets a widget
// outline) stay sharp, so the two outlines fit together without a notch.
//
// Pure geometry: no DOM. Coordinates are CSS pixels in whatever frame the caller measured in.

export const CORNER_RADIUS = 3;
export const ROW_TOLERANCE = 1;
export const JOIN_TOLERANCE = 1.5;
export const MIN_RECT_WIDTH = 0.5;
export const SEAM_TOLERANCE = 0.5;
export const POINT_TOLERANCE = 0.01;

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

interface Point {
  readonly x: number;
  readonly y: number;
}

export interface Outline {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
  /** One closed path per shape, relative to the box's corner. */
  readonly paths: readonly string[];
  readonly seamTop: boolean;
  readonly seamBottom: boolean;
}

export interface OutlineOptions {
  readonly radius?: number;
  readonly joinTolerance?: number;
  /** The heights (y) of the seam lines. */
  readonly seams?: readonly number[];
}

type Row = { left: number; top: number; right: number; bottom: number };

/** Rectangles merged into rows: pieces of one line that touch or nearly touch become one. */
export function rowsOf(rects: readonly Box[]): Box[] {
  const usable = rects
    .filter((rect) => rect.right - rect.left >= MIN_RECT_WIDTH && rect.bottom > rect.top)
    .sort((a, b) => a.top - b.top || a.left - b.left);
  const rows: Row[] = [];
  for (const rect of usable) {
    const last = rows[rows.length - 1];
    // Only pieces that touch merge: a piece left of the row would otherwise fill the gap between them.
    const touches = last !== undefined && rect.left <= last.right + ROW_TOLERANCE && rect.right >= last.left - ROW_TOLERANCE;
    if (last !== undefined && touches && Math.abs(rect.top - last.top) <= ROW_TOLERANCE) {
      last.left = Math.min(last.left, rect.left);
      last.top = Math.min(last.top, rect.top);
      last.right = Math.max(last.right, rect.right);
      last.bottom = Math.max(last.bottom, rect.bottom);
    } else rows.push({ ...rect });
  }
  return rows;
}

/**
 * Rows grouped into shapes. A row joins the shape above it when neither it nor the row before has a
 * neighbour on the same line, it starts within the join tolerance below that row, and the two overlap
 * horizontally; the gap between them is closed.
 */
export function shapesOf(rows: readonly Box[], joinTolerance: number): Box[][] {
  const sameLine = (index: number, other: number) => {
    const row = rows[index];
    const neighbour = rows[other];
    return row !== undefined && neighbour !== undefined && Math.abs(row.top - neighbour.top) <= ROW_TOLERANCE;
  };
  const alone = (index: number) => !sameLine(index, index - 1) && !sameLine(index, index + 1);
  const shapes: Row[][] = [];
  rows.forEach((source, index) => {
    const row: Row = { ...source };
    const shape = shapes[shapes.length - 1];
    const previous = shape?.[shape.length - 1];
    const joins =
      shape !== undefined &&
      previous !== undefined &&
      alone(index) &&
      alone(index - 1) &&
      row.top - previous.bottom <= joinTolerance &&
      row.left < previous.right &&
      row.right > previous.left;
    if (!joins) {
      shapes.push([row]);
      return;
    }
    row.top = previous.bottom;
    if (row.bottom <= row.top) {
      previous.left = Math.min(previous.left, row.left);
      previous.right = Math.max(previous.right, row.right);
    } else shape.push(row);
  });
  return shapes;
}

/** The outline of a shape: down its right edge, then up its left edge. */
function shapePoints(shape: readonly Box[]): Point[] {
  const points: Point[] = [];
  for (const row of shape) points.push({ x: row.right, y: row.top }, { x: row.right, y: row.bottom });
  for (const row of [...shape].reverse()) points.push({ x: row.left, y: row.bottom }, { x: row.left, y: row.top });
  return points;
}

const close = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y) < POINT_TOLERANCE;

/** Duplicate points merged and points where the outline goes straight on removed; fewer than 3 points is no shape. */
export function cleanPoints(points: readonly Point[]): Point[] {
  const merged: Point[] = [];
  for (const point of points) {
    const last = merged[merged.length - 1];
    if (last === undefined || !close(last, point)) merged.push(point);
  }
  if (merged.length > 1 && close(merged[0]!, merged[merged.length - 1]!)) merged.pop();
  let result = merged;
  for (let changed = true; changed && result.length >= 3; ) {
    changed = false;
    const kept: Point[] = [];
    result.forEach((point, index) => {
      const before = result[(index - 1 + result.length) % result.length]!;
      const after = result[(index + 1) % result.length]!;
      const cross = (point.x - before.x) * (after.y - point.y) - (point.y - before.y) * (after.x - point.x);
      if (Math.abs(cross) < POINT_TOLERANCE) changed = true;
      else kept.push(point);
    });
    result = kept;
  }
  return result.length >= 3 ? result : [];
}

const number = (value: number) => {
  const rounded = Math.round(value * 100) / 100;
  return String(rounded === 0 ? 0 : rounded);
};
const toward = (from: Point, to: Point, distance: number): Point => {
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  if (length === 0) return from;
  return { x: from.x + ((to.x - from.x) * distance) / length, y: from.y + ((to.y - from.y) * distance) / length };
};

/** A closed path through the points, each corner rounded by up to `radius` (sharp on a seam line). */
export function roundedPath(points: readonly Point[], radius: number, seams: readonly number[], origin: Point): string {
  const at = (point: Point) => `${number(point.x - origin.x)} ${number(point.y - origin.y)}`;
  const corners = points.map((point, index) => {
    const before = points[(index - 1 + points.length) % points.length]!;
    const after = points[(index + 1) % points.length]!;
    const onSeam = seams.some((y) => Math.abs(point.y - y) <= SEAM_TOLERANCE);
    const distance = onSeam
      ? 0
      : Math.min(radius, Math.hypot(before.x - point.x, before.y - point.y) / 2, Math.hypot(after.x - point.x, after.y - point.y) / 2);
    return { point, distance, entry: toward(point, before, distance), exit: toward(point, after, distance) };
  });
  const [first, ...rest] = corners;
  if (first === undefined) return '';
  let path = `M${at(first.exit)}`;
  let pen = at(first.exit);
  for (const corner of [...rest, first]) {
    // A corner rounded by half of a short edge starts where the last one ended: no line to draw.
    // Back at a sharp first corner, the closing Z draws the last edge.
    const closing = corner === first && corner.distance === 0;
    if (at(corner.entry) !== pen && !closing) path += ` L${at(corner.entry)}`;
    if (corner.distance > 0) path += ` Q${at(corner.point)} ${at(corner.exit)}`;
    pen = at(corner.exit);
  }
  return `${path} Z`;
}

/** The outline of the rectangles, or null when nothing is left to draw. */
export function outlineOf(rects: readonly Box[], options: OutlineOptions = {}): Outline | null {
  const radius = options.radius ?? CORNER_RADIUS;
  const seams = options.seams ?? [];
  const rows = rowsOf(rects);
  if (rows.length === 0) return null;
  const left = Math.min(...rows.map((row) => row.left));
  const top = Math.min(...rows.map((row) => row.top));
  const right = Math.max(...rows.map((row) => row.right));
  const bottom = Math.max(...rows.map((row) => row.bottom));
  const origin = { x: left, y: top };
  const paths = shapesOf(rows, options.joinTolerance ?? JOIN_TOLERANCE)
    .map((shape) => cleanPoints(shapePoints(shape)))
    .filter((points) => points.length > 0)
    .map((points) => roundedPath(points, radius, seams, origin));
  if (paths.length === 0) return null;
  const onSeam = (y: number) => seams.some((seam) => Math.abs(seam - y) <= SEAM_TOLERANCE);
  return { left, top, width: right - left, height: bottom - top, paths, seamTop: onSeam(top), seamBottom: onSeam(bottom) };
}
