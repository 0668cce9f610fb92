// What the view calls back: a lost focus, a followed link, a pasted front matter, the document id,
// and above all each update. An edit goes to the markers, the document state, the current-document
// store, the host and (later) the outline; the history, the caret and the selection go to the host
// and the user context; a change of geometry re-places what stands beside the text.

import { redoDepth, undoDepth } from '@codemirror/commands';
import type { ViewUpdate } from '@codemirror/view';
import type { MutableRefObject } from 'react';
import { GEOMETRY_EVENT } from '../editor/editorEvents';
import { headingsField } from '../editor/headings';
import { type MarkerSync, markersStore } from '../markers/api';
import type { DocumentState, HeldText } from '../saving/api';
import { useUserContextStore } from '../stores/userContextStore';
import { gridEdit } from './csvDocumentTarget';
import type { DocumentEditorProps } from './documentEditorProps';
import { documentText, heldDocumentText } from './documentText';
import type { EditorCallbacks } from './editorExtensions';
import { contentSync } from './useCurrentDocumentSync';
import type { CsvSource } from './useCsvGrid';
import type { ViewReports } from './viewReports';

export interface UpdateTargets {
  readonly csvDocument: boolean;
  /** The document state's revision the view was made from. */
  readonly revision: number;
  readonly propsRef: MutableRefObject<DocumentEditorProps>;
  readonly documentState: DocumentState;
  readonly markerSync: MarkerSync;
  readonly syncedContent: MutableRefObject<string | HeldText | null>;
  readonly reports: ViewReports;
  /** Tells the CSV grid of a text changed outside it. */
  readonly csvChangedOutside: (source: CsvSource) => void;
}

function createUpdateListener(targets: UpdateTargets): (update: ViewUpdate) => void {
  const { csvDocument, revision, propsRef, documentState, markerSync, syncedContent, reports } = targets;

  const followEdit = (update: ViewUpdate, byGrid: boolean) => {
    const held = heldDocumentText(update.state);
    let copied: string | null = null;
    const text = () => (copied ??= held.toString());
    const { documentId, onChange } = propsRef.current;
    // Markers follow the edit against the new text; a document without markers has none to move.
    const marked = documentId !== null && documentId !== undefined && documentId !== '' && markersStore.getState().getMarkersForDocument(documentId).length > 0;
    if (marked) markerSync.afterEdit(documentId, update.changes, text());
    // A keystroke does not copy the text into a string: the document state and the current-document
    // store hold the editor's document and read it when something wants it. A grid's keystroke in a
    // large CSV file reaches the store once the typing pauses.
    syncedContent.current = held;
    const reviewOnly = update.transactions.every((tr) => !tr.docChanged || tr.isUserEvent('input.staged'));
    documentState.setContent(held, reviewOnly ? 'review' : 'user');
    if (byGrid) reports.publishTextLater(update.view);
    else reports.publishText(held);
    if (onChange !== undefined) onChange(text());
    reports.reportSectionsLater(update.view);
  };

  const reportCaret = (update: ViewUpdate) => {
    const main = update.state.selection.main;
    const line = update.state.doc.lineAt(main.head);
    propsRef.current.onCursorChange?.(line.number, main.head - line.from + 1);
    if (main.empty) useUserContextStore.getState().setCaret(main.head);
    else useUserContextStore.getState().setSelection(update.state.sliceDoc(main.from, main.to), main.from, main.to);
  };

  return (update: ViewUpdate) => {
    const view = update.view;
    const byGrid = update.transactions.some((tr) => tr.annotation(gridEdit) === true);
    if (csvDocument && update.docChanged && !byGrid) targets.csvChangedOutside({ revision, text: documentText(update.state) });
    if (update.docChanged && update.transactions.some((tr) => tr.annotation(contentSync) === true)) {
      markerSync.contentSet(propsRef.current.documentId, update.state.doc.toString());
    } else if (update.docChanged) {
      followEdit(update, byGrid);
    }
    // A CSV file's history is the grid's own, which reports it.
    if (!csvDocument) propsRef.current.onHistoryChange?.(undoDepth(update.state) > 0, redoDepth(update.state) > 0);
    if (update.selectionSet || update.docChanged) reportCaret(update);
    if (update.geometryChanged || update.docChanged) view.requestMeasure(reports.progressMeasure);
    // The headings come again from the parse a moment after it advanced, in an update that moves
    // nothing: the section labels, drawn before, are placed again then too.
    const headingsChanged = update.startState.field(headingsField, false) !== update.state.field(headingsField, false);
    if (update.geometryChanged || update.docChanged || update.viewportChanged || headingsChanged) {
      view.dom.dispatchEvent(new CustomEvent(GEOMETRY_EVENT));
      reports.reportViewportLater(view);
    }
  };
}

/** Everything the view calls back: its updates, a lost focus, a followed link, a pasted front matter and the document id. */
export function createViewCallbacks(targets: UpdateTargets): EditorCallbacks {
  const { propsRef, documentState } = targets;
  return {
    onUpdate: createUpdateListener(targets),
    onFocusChange: (focused) => {
      if (!focused) propsRef.current.onBlur?.();
    },
    navigateLink: () => propsRef.current.onNavigateLink,
    onPastedFrontmatter: (frontmatter) => void documentState.mergePastedFrontmatter(frontmatter),
    documentId: () => propsRef.current.documentId,
  };
}
