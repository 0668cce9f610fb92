// Keeping the overview's panel inside the column it opens in: the panel is shifted sideways so that
// it stays a margin inside the nearest ancestor that clips horizontally, else inside the window.

export const PANEL_MARGIN_PX = 8;

export interface Span {
  readonly left: number;
  readonly right: number;
}

/** How far to move `panel` sideways to keep it `margin` inside `bounds`; a panel too wide keeps its left edge in. */
export function horizontalShift(panel: Span, bounds: Span, margin = PANEL_MARGIN_PX): number {
  const minLeft = bounds.left + margin;
  const maxRight = bounds.right - margin;
  if (panel.left < minLeft || panel.right - panel.left > maxRight - minLeft) return minLeft - panel.left;
  if (panel.right > maxRight) return maxRight - panel.right;
  return 0;
}

/** The horizontal extent of the nearest ancestor that clips horizontally, else of the window. */
export function clippingBounds(element: HTMLElement): Span {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowX;
    if (overflow !== 'visible' && overflow !== '') {
      const rect = node.getBoundingClientRect();
      return { left: rect.left, right: rect.right };
    }
  }
  return { left: 0, right: window.innerWidth };
}
