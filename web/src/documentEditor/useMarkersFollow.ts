// The session document's markers and staged edits follow the shown view: the markers are resolved
// against the text when the document id arrives after it, and staged edits reach the document
// through the editor that shows it (waiting ones are staged when it appears).

import { useEffect } from 'react';
import type { MarkerSync } from '../markers/api';
import { editorShowsDocument, showEditor } from '../stagedEdits/api';
import type { MountedView } from './useMountedView';

export function useMarkersFollow(markerSync: MarkerSync, documentId: string | null | undefined, mounted: MountedView): void {
  const { viewRef, ready, view: mountedView } = mounted;

  useEffect(() => {
    const view = viewRef.current;
    if (view !== null && ready) markerSync.contentSet(documentId, view.state.doc.toString());
  }, [documentId, ready, markerSync, viewRef]);

  useEffect(() => {
    if (mountedView === null || documentId === null || documentId === undefined || documentId === '') return undefined;
    const forget = showEditor(documentId, mountedView);
    editorShowsDocument(documentId, mountedView);
    return forget;
  }, [documentId, mountedView]);
}
