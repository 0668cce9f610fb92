// Making (and remaking) the view once the document state is loaded: a language pack may load first,
// and a view made after the editor went away is destroyed at once. The view is made again when the
// file, the colour scheme, the font or the loaded revision change. When it goes, it writes the tab's
// snapshot, undo history and reading position and carries its history to the next view. Every timer
// belongs to one view and checks that it is still the mounted one before it acts.

import { historyField, redoDepth, undoDepth } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { useEffect, useRef, type MutableRefObject } from 'react';
import { loadLanguageFor } from '../editor/languages';
import type { SchemeName } from '../editor/theme/highlightStyle';
import type { MarkerSync } from '../markers/api';
import type { DocumentState, HeldText } from '../saving/api';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useUserContextStore } from '../stores/userContextStore';
import { createDocumentView, type CarriedState } from './createDocumentView';
import type { DocumentEditorProps } from './documentEditorProps';
import { restoreTabPlace } from './restoreTabPlace';
import type { CsvSource } from './useCsvGrid';
import type { MountedView } from './useMountedView';
import type { TabPlace } from './useTabPlace';
import type { ViewAppearance } from './useViewAppearance';
import { createViewReports } from './viewReports';
import { createViewCallbacks } from './viewUpdates';
import { watchView } from './watchView';

export interface DocumentViewSources {
  readonly filePath: string;
  readonly markdownDocument: boolean;
  readonly csvDocument: boolean;
  readonly loaded: boolean;
  readonly revision: number;
  readonly scheme: SchemeName;
  readonly look: ViewAppearance;
  readonly propsRef: MutableRefObject<DocumentEditorProps>;
  readonly documentState: DocumentState;
  readonly containerRef: MutableRefObject<HTMLDivElement | null>;
  readonly mounted: MountedView;
  readonly markerSync: MarkerSync;
  readonly place: TabPlace;
  readonly csvChangedOutside: (source: CsvSource) => void;
}

export interface DocumentViewRefs {
  /** The text the view and the document state were last seen to share. */
  readonly syncedContent: MutableRefObject<string | HeldText | null>;
  /** Set when the user moves in the view. */
  readonly interacted: MutableRefObject<boolean>;
}

export function useDocumentView(sources: DocumentViewSources): DocumentViewRefs {
  const { filePath, markdownDocument, csvDocument, loaded, revision, scheme, look, propsRef, documentState, containerRef, mounted, markerSync, place } = sources;
  const { viewRef } = mounted;
  const syncedContent = useRef<string | HeldText | null>(null);
  const interacted = useRef(false);
  const carried = useRef<CarriedState | null>(null);
  const hadFocus = useRef(false);
  const lastProgress = useRef<number | null | undefined>(undefined);

  useEffect(() => {
    if (!loaded) return undefined;
    const { placeholderText = '', autoFocus = true } = propsRef.current;
    let cancelled = false;
    let created: EditorView | null = null;
    let stopWatching: (() => void) | null = null;
    const isCurrent = (view: EditorView) => viewRef.current === view;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const later = (delay: number, run: () => void) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        if (viewRef.current === created && created !== null) run();
      }, delay);
      timers.add(timer);
    };
    const reports = createViewReports({
      filePath,
      markdownDocument,
      isCurrent,
      lastProgress,
      onReadingProgressChange: (percent) => propsRef.current.onReadingProgressChange?.(percent),
      onSectionsChange: (headings) => propsRef.current.onSectionsChange?.(headings),
    });
    const callbacks = createViewCallbacks({ csvDocument, revision, propsRef, documentState, markerSync, syncedContent, reports, csvChangedOutside: sources.csvChangedOutside });

    const init = async () => {
      const language = markdownDocument || csvDocument ? null : await loadLanguageFor(filePath);
      if (cancelled || containerRef.current === null) return;
      const content = documentState.getView().content;
      const carry = carried.current;
      carried.current = null;
      const view = createDocumentView({
        filePath,
        markdownDocument,
        csvDocument,
        appearance: look.appearanceRef.current ?? look.appearance,
        scheme,
        placeholderText,
        compartments: look.compartments,
        language,
        callbacks,
        content,
        revision,
        carried: carry,
        parent: containerRef.current,
      });
      if (cancelled) {
        view.destroy();
        return;
      }
      created = view;
      viewRef.current = view;
      syncedContent.current = content;
      useCurrentDocumentStore.getState().setDocument(filePath, content, true);
      markerSync.contentSet(propsRef.current.documentId, view.state.doc.toString());
      mounted.setShown(view);
      stopWatching = watchView(view, { isCurrent, place, interacted, reports });

      reports.reportSections(view);
      if (!csvDocument) propsRef.current.onHistoryChange?.(undoDepth(view.state) > 0, redoDepth(view.state) > 0);
      if (carry !== null && hadFocus.current) {
        // A rebuild keeps the caret where it was and the keyboard in the text.
        view.focus();
        return;
      }
      if (propsRef.current.scrollTarget === undefined || propsRef.current.scrollTarget === null)
        restoreTabPlace(view, { filePath, isCurrent, interacted, later, reportProgress: reports.reportProgress });
      if (autoFocus) requestAnimationFrame(() => viewRef.current === view && view.focus());
    };

    init().catch((error: unknown) => console.error('[DocumentEditor] initEditor() failed:', error));

    return () => {
      cancelled = true;
      for (const timer of timers) clearTimeout(timer);
      stopWatching?.();
      reports.dispose(created);
      mounted.setShown(null);
      if (created !== null) {
        hadFocus.current = created.hasFocus;
        place.writeSnapshot(created);
        place.savePlace(created);
        carried.current = { revision, json: created.state.toJSON({ history: historyField }) };
        created.destroy();
        if (viewRef.current === created) viewRef.current = null;
      }
      useUserContextStore.getState().clear();
    };
    // The font key and the scheme rebuild the view; the rest is reconfigured in place or read as it is.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, revision, filePath, scheme, look.appearance.fontKey]);

  return { syncedContent, interacted };
}
