// The editor's one mounted view: the ref that every timer, listener and handle checks against, and
// the same view as React state (null while there is none), which the parts drawn around it and the
// hooks that need a view wait for.

import type { EditorView } from '@codemirror/view';
import { useRef, useState, type MutableRefObject } from 'react';

export interface MountedView {
  readonly viewRef: MutableRefObject<EditorView | null>;
  /** The view once it is mounted, for drawing: null before and after. */
  readonly view: EditorView | null;
  readonly ready: boolean;
  /** Tells React that `view` is (or, with null, no longer is) the mounted view. */
  readonly setShown: (view: EditorView | null) => void;
}

export function useMountedView(): MountedView {
  const viewRef = useRef<EditorView | null>(null);
  const [view, setShown] = useState<EditorView | null>(null);
  return { viewRef, view, ready: view !== null, setShown };
}
