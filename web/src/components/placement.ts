// Where floating surfaces and submenu flyouts go: next to their anchor or point, inside an 8 px
// margin of the window.

export const EDGE_MARGIN = 8;

export interface Size {
  readonly width: number;
  readonly height: number;
}

export interface RectLike {
  readonly top: number;
  readonly left: number;
  readonly right: number;
  readonly bottom: number;
}

export interface Placement {
  readonly top: number;
  readonly left: number;
}

/** Below the anchor (2 px gap), pulled left to fit and flipped above when it would pass the bottom. */
export function placeAtAnchor(anchor: RectLike, surface: Size, viewport: Size): Placement {
  let top = anchor.bottom + 2;
  let left = anchor.left;
  if (left + surface.width > viewport.width - EDGE_MARGIN) {
    left = Math.max(EDGE_MARGIN, viewport.width - surface.width - EDGE_MARGIN);
  }
  if (top + surface.height > viewport.height - EDGE_MARGIN) {
    top = Math.max(EDGE_MARGIN, anchor.top - surface.height - 2);
  }
  return { top, left };
}

/** At the point, each coordinate pulled back where the surface would overflow. */
export function placeAtPoint(point: { x: number; y: number }, surface: Size, viewport: Size): Placement {
  let left = point.x;
  let top = point.y;
  if (left + surface.width > viewport.width - EDGE_MARGIN) left = Math.max(EDGE_MARGIN, viewport.width - surface.width - EDGE_MARGIN);
  if (top + surface.height > viewport.height - EDGE_MARGIN) top = Math.max(EDGE_MARGIN, viewport.height - surface.height - EDGE_MARGIN);
  return { top, left };
}

/** A submenu beside its item: to the right (2 px gap, 4 px up), else to the left; clamped at the bottom. */
export function placeSubmenu(item: RectLike, flyout: Size, viewport: Size): Placement {
  let left = item.right + 2;
  let top = item.top - 4;
  if (left + flyout.width > viewport.width - EDGE_MARGIN) left = Math.max(EDGE_MARGIN, item.left - flyout.width - 2);
  if (top + flyout.height > viewport.height - EDGE_MARGIN) top = Math.max(EDGE_MARGIN, viewport.height - flyout.height - EDGE_MARGIN);
  return { top, left };
}

/** Whether `inner` lies entirely outside the visible box `outer`. */
export function isEntirelyOutside(inner: RectLike, outer: RectLike): boolean {
  return inner.bottom <= outer.top || inner.top >= outer.bottom || inner.right <= outer.left || inner.left >= outer.right;
}
