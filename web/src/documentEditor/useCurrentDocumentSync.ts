// The current-document store and the view follow the document state: before the view exists the
// store takes the state's text (and its load error), and a text the state holds that the view does
// not (a restored snapshot, the file changed on disk) replaces the view's text, out of the undo
// history. Only the lines that differ are replaced, so the caret and the scroll place stay with the
// words around them.

import { Annotation, Transaction } from '@codemirror/state';
import { useEffect, type MutableRefObject } from 'react';
import type { DocumentStateView, HeldText } from '../saving/api';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { documentText } from './documentText';
import { lineChanges } from './lineChanges';
import type { MountedView } from './useMountedView';

/** Marks the component's own replacement of the whole text, which the change listener passes over. */
export const contentSync = Annotation.define<boolean>();

export interface CurrentDocumentSources {
  readonly filePath: string;
  readonly documentView: DocumentStateView;
  readonly mounted: MountedView;
  /** The text the view and the state were last seen to share. */
  readonly syncedContent: MutableRefObject<string | HeldText | null>;
  /** Told the new text when the view's text is replaced. */
  readonly onChange: (text: string) => void;
}

export function useCurrentDocumentSync({ filePath, documentView, mounted, syncedContent, onChange }: CurrentDocumentSources): void {
  const { viewRef, ready } = mounted;

  useEffect(() => {
    const view = viewRef.current;
    if (view === null || documentView.contentSource === syncedContent.current || documentView.content === syncedContent.current) return;
    if (documentView.content === documentText(view.state)) {
      syncedContent.current = documentView.content;
      return;
    }
    syncedContent.current = documentView.content;
    view.dispatch({ changes: lineChanges(view.state, documentView.content), annotations: [Transaction.addToHistory.of(false), contentSync.of(true)] });
    useCurrentDocumentStore.getState().setDocument(filePath, documentView.content, true);
    onChange(documentView.content);
    // Read through the source: the editor's own held text is not copied on each keystroke.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [documentView.contentSource, filePath, ready]);

  useEffect(() => {
    if (viewRef.current === null) useCurrentDocumentStore.getState().setDocument(filePath, documentView.content, documentView.loaded);
    useCurrentDocumentStore.getState().setError(filePath, documentView.loadFailed ? documentView.error : null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filePath, documentView.contentSource, documentView.loaded, documentView.loadFailed, documentView.error]);
}
