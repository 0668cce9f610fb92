// The editor's own keys while it is shown: Ctrl/Cmd+G opens the go-to-line dialog, and
// Ctrl/Cmd with +, - or 0 zooms the text by one step or back to the set size.

import type { EditorView } from '@codemirror/view';
import { useEffect, useState, type MutableRefObject } from 'react';
import { zoomOffsetAfter, zoomPercent } from '../editor/viewMath';
import { openGoToLine } from '../selectionToolbar/api';

/**
 * The zoom offset in points (0 at first); `baseSize()` is the text size the offset is added to and
 * `onZoom` is told the new percentage.
 */
export function useZoomAndGoToLine(
  ready: boolean,
  viewRef: MutableRefObject<EditorView | null>,
  baseSize: () => number,
  onZoom: (percent: number) => void,
): number {
  const [zoomOffset, setZoomOffset] = useState(0);
  useEffect(() => {
    if (!ready) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const view = viewRef.current;
      if (view === null) return;
      if (event.key.toLowerCase() === 'g' && !event.shiftKey) {
        event.preventDefault();
        openGoToLine(view);
        return;
      }
      const next = zoomOffsetAfter(event.key, baseSize(), zoomOffset);
      if (next === null) return;
      event.preventDefault();
      setZoomOffset(next);
      onZoom(zoomPercent(baseSize(), next));
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
    // The readiness and the offset renew the listener; the refs and callbacks are read when a key comes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, zoomOffset]);
  return zoomOffset;
}
