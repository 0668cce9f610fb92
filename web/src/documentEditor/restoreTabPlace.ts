// Where a view of a tab opens: at the caret and scroll place of the tab's snapshot, else at the
// file's remembered reading position, checked once more after the layout settled unless the user
// has moved meanwhile. A pending scroll target takes precedence and leaves the place alone.

import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { MutableRefObject } from 'react';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';

const RESTORE_CHECK_MS = 300;

export function scrollPosToTop(view: EditorView, pos: number, margin = 0): void {
  view.dispatch({ effects: EditorView.scrollIntoView(Math.min(pos, view.state.doc.length), { y: 'start', yMargin: margin }) });
}

export interface RestorePlaceContext {
  readonly filePath: string;
  readonly isCurrent: (view: EditorView) => boolean;
  /** Set when the user moves; cleared here before the place is restored. */
  readonly interacted: MutableRefObject<boolean>;
  /** Runs `run` after `delay` while the view is still the mounted one. */
  readonly later: (delay: number, run: () => void) => void;
  /** Told when there is no place to restore, so that the progress is read as it is. */
  readonly reportProgress: (view: EditorView) => void;
}

export function restoreTabPlace(view: EditorView, context: RestorePlaceContext): void {
  const { filePath, isCurrent, interacted } = context;
  interacted.current = false;
  const snapshot = useTabSnapshotsStore.getState().getSnapshot(filePath);
  const position = useReadingPositionsStore.getState().getPosition(filePath);
  requestAnimationFrame(() => {
    if (!isCurrent(view)) return;
    let topPos: number | null = null;
    if (snapshot !== undefined) {
      view.dispatch({ selection: EditorSelection.cursor(Math.min(snapshot.cursorPos, view.state.doc.length)) });
      if (snapshot.topOffset !== undefined && snapshot.topOffset > 0) topPos = snapshot.topOffset;
      else if (snapshot.scrollTop > 0) view.scrollDOM.scrollTop = snapshot.scrollTop;
      else if (position !== null) topPos = position;
    } else if (position !== null) {
      topPos = position;
    } else {
      context.reportProgress(view);
    }
    if (topPos === null) return;
    const pos = topPos;
    scrollPosToTop(view, pos);
    context.later(RESTORE_CHECK_MS, () => {
      if (interacted.current) return;
      if (view.lineBlockAtHeight(Math.max(0, view.scrollDOM.scrollTop - view.documentPadding.top) + 4).from !== view.lineBlockAt(pos).from) scrollPosToTop(view, pos);
    });
  });
}
