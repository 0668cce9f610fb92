// The outline of the page's selection over a surface other than the editor (a chat message): its
// client rectangles, relative to the surface, as one or a few rounded shapes.

import { CORNER_RADIUS, JOIN_TOLERANCE, outlineOf, type Box, type Outline } from '../editor/rectOutline';

/** Lines of a message sit a little apart; gaps up to this size are closed so the lines read as one shape. */
const LINE_GAP_JOINED = 12;

/** The join tolerance for rectangles sorted by top: raised to close every small gap between neighbours. */
export function surfaceJoinTolerance(sorted: readonly Box[]): number {
  let tolerance = JOIN_TOLERANCE;
  for (let index = 1; index < sorted.length; index += 1) {
    const gap = sorted[index]!.top - sorted[index - 1]!.bottom;
    if (gap > 0 && gap <= LINE_GAP_JOINED) tolerance = Math.max(tolerance, gap + 0.5);
  }
  return tolerance;
}

export function surfaceOutline(rects: readonly Box[]): Outline | null {
  const sorted = [...rects].sort((a, b) => a.top - b.top);
  return outlineOf(sorted, { radius: CORNER_RADIUS, joinTolerance: surfaceJoinTolerance(sorted) });
}
