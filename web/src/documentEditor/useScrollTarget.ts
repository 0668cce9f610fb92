// Scrolling the editor to a target the page asks for (a heading, a line, a marker's range): the
// target is resolved against the text, tried again a few times while the parse has not reached
// it, shown at the top with a margin, pulsed, and checked once more after the layout settled.

import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { useEffect, type MutableRefObject } from 'react';
import { resolveScrollTarget } from '../editor/scrollTargetResolve';
import { pulse } from '../markers/api';
import type { ScrollTarget } from '../stores/scrollTargets';

export const SCROLL_MARGIN_PX = 110;
const RESTORE_CHECK_MS = 300;
const TARGET_RETRY_MS = 80;
const TARGET_RETRIES = 5;

/**
 * Scrolls the view of `viewRef` to `target` once the view is `ready`; `interacted` is set false when
 * it scrolls, and a later correction is left out once the user has moved. `consumed` is told when
 * the target was handled (found or not).
 */
export function useScrollTarget(
  target: ScrollTarget | null | undefined,
  ready: boolean,
  viewRef: MutableRefObject<EditorView | null>,
  interacted: MutableRefObject<boolean>,
  consumed: () => void,
): void {
  useEffect(() => {
    const view = viewRef.current;
    if (!ready || view === null || target === null || target === undefined) return undefined;
    let attempt = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const run = () => {
      if (viewRef.current !== view) return;
      const resolution = resolveScrollTarget(view.state, target);
      if (resolution !== null && 'retry' in resolution && attempt < TARGET_RETRIES) {
        attempt += 1;
        timer = setTimeout(run, TARGET_RETRY_MS * attempt);
        return;
      }
      if (resolution !== null && 'found' in resolution) {
        const { from, to } = resolution.found;
        interacted.current = false;
        view.dispatch({
          selection: EditorSelection.cursor(from),
          effects: EditorView.scrollIntoView(from, { y: 'start', yMargin: SCROLL_MARGIN_PX }),
        });
        view.focus();
        pulse(view, from, to);
        timer = setTimeout(() => {
          if (viewRef.current !== view || interacted.current) return;
          const top = view.lineBlockAt(from).top + view.documentTop - view.scrollDOM.getBoundingClientRect().top;
          if (Math.abs(top - SCROLL_MARGIN_PX) > 1) view.dispatch({ effects: EditorView.scrollIntoView(from, { y: 'start', yMargin: SCROLL_MARGIN_PX }) });
        }, RESTORE_CHECK_MS);
      }
      consumed();
    };
    run();
    return () => {
      if (timer !== null) clearTimeout(timer);
    };
    // The target and the view's readiness start a scroll; the refs and the callback are read as they are then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [target, ready]);
}
