// What the shown view's own page elements tell: a scroll (the offset kept at once, the reading
// place and progress once the scrolling settles, the viewport's section on the next frame) and any
// move of the user's (a key, a click, a touch, the wheel), after which a late correction of a
// restored place is left out.

import type { EditorView } from '@codemirror/view';
import type { MutableRefObject } from 'react';
import type { TabPlace } from './useTabPlace';
import { SCROLL_SETTLE_MS, type ViewReports } from './viewReports';

export interface ViewWatchTargets {
  readonly isCurrent: (view: EditorView) => boolean;
  readonly place: TabPlace;
  readonly interacted: MutableRefObject<boolean>;
  readonly reports: ViewReports;
}

/** Starts listening on `view`'s elements (which go with the view); the result stops the waiting timer. */
export function watchView(view: EditorView, { isCurrent, place, interacted, reports }: ViewWatchTargets): () => void {
  let scrollTimer: ReturnType<typeof setTimeout> | null = null;
  const onScroll = () => {
    place.lastScrollTop.current = view.scrollDOM.scrollTop;
    if (scrollTimer !== null) clearTimeout(scrollTimer);
    scrollTimer = setTimeout(() => {
      scrollTimer = null;
      if (!isCurrent(view)) return;
      place.savePlace(view);
      reports.reportProgress(view);
    }, SCROLL_SETTLE_MS);
    requestAnimationFrame(() => {
      if (isCurrent(view)) reports.reportViewport(view);
    });
  };
  view.scrollDOM.addEventListener('scroll', onScroll, { passive: true });
  const markInteraction = () => void (interacted.current = true);
  for (const type of ['keydown', 'mousedown', 'touchstart', 'wheel'] as const) view.dom.addEventListener(type, markInteraction, { passive: true });
  return () => {
    if (scrollTimer !== null) clearTimeout(scrollTimer);
  };
}
