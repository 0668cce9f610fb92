// The document editor: one CodeMirror view for the document of the active tab. It loads and saves
// through the document state, reports text, headings, history, caret, reading progress and zoom to
// its host, and remembers the tab's text, caret, scroll place and undo history when it goes away.
//
// Lifecycle: mount -> the document state loads ("Loading...") -> the view is created (a language
// pack may load first; a view created after unmount is destroyed at once) -> ready. The view is
// rebuilt when the file, the colour scheme, the font settings or the loaded revision change; the
// theme, wrapping and diagram switch are reconfigured in place. Unmount or rebuild writes the tab
// snapshot, the undo history and the reading position. Every timer belongs to one view and checks
// that it is still the mounted one before it acts.

import { CsvView, type CsvViewHandle } from '../csv/CsvView';
import { historyField, redoDepth, undoDepth } from '@codemirror/commands';
import { Annotation, EditorState, Transaction, type Extension } from '@codemirror/state';
import { EditorView, type ViewUpdate } from '@codemirror/view';
import { memo, useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { isMarkdownViewPath, isVirtualPath } from '../files/fileKinds';
import { useColorScheme } from '../theme/colorScheme';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { SETTINGS_PATH } from '../stores/openFilesStore';
import type { ScrollTarget } from '../stores/scrollTargets';
import { useEditorState } from '../saving/useEditorState';
import type { HeldText } from '../saving/documentState';
import type { LinkTarget } from '../files/linkClassification';
import { buildEditorExtensions, createCompartments, renderMermaidFacet } from './editorExtensions';
import { wrappingExtension } from '../editor/extensions';
import { editorAppearance } from '../editor/settings/editorSettings';
import { useEditorSettings } from '../editor/settings/useEditorSettings';
import { editorTheme } from '../editor/theme/editorTheme';
import { loadLanguageFor } from '../editor/languages';
import { headingsField, type Heading } from '../editor/headings';
import { useUserContextStore } from '../stores/userContextStore';
import { EditorNotices } from './EditorNotices';
import { csvDocumentTarget, gridEdit } from './csvDocumentTarget';
import { useEditorHandle } from './useEditorHandle';
import { useScrollTarget } from './useScrollTarget';
import { useZoomAndGoToLine } from './useZoomAndGoToLine';
import { restoreTabPlace } from './restoreTabPlace';
import { createViewReports, SCROLL_SETTLE_MS, topPosition } from './viewReports';
import { csvLineEnds, documentText, heldDocumentText } from './documentText';
import { SectionLabels } from '../editor/SectionLabels';
import { GEOMETRY_EVENT } from '../editor/editorEvents';
import { createMarkerSync } from '../markers/editorSync';
import { markersStore } from '../markers/markersStore';
import { editorShowsDocument, showEditor } from '../stagedEdits/handOver';
import { EditorPopups } from './popups/EditorPopups';
import { EditorContextMenu } from './contextMenu/EditorContextMenu';
import { SelectionToolbarHost } from '../selectionToolbar/SelectionToolbarHost';
import { FillPlaceholdersPill } from '../placeholders/api';
import { installTextMetricsProbe } from '../editor/textMetricsProbe';
import styles from '../editor/DocumentEditor.module.css';


/** Marks the component's own replacement of the whole text, which the change listener passes over. */
const contentSync = Annotation.define<boolean>();

export interface DocumentEditorProps {
  readonly filePath: string;
  readonly documentId?: string | null;
  readonly placeholderText?: string;
  readonly autoFocus?: boolean;
  readonly className?: string;
  readonly scrollTarget?: ScrollTarget | null;
  readonly onScrollTargetConsumed?: () => void;
  readonly onChange?: (text: string) => void;
  readonly onSave?: () => void;
  readonly onSectionsChange?: (headings: readonly Heading[]) => void;
  readonly onHistoryChange?: (canUndo: boolean, canRedo: boolean) => void;
  readonly onBlur?: () => void;
  readonly onNavigateLink?: (target: LinkTarget, href: string) => void;
  readonly onCursorChange?: (line: number, column: number) => void;
  readonly onReadingProgressChange?: (percent: number | null) => void;
  readonly onZoomChange?: (percent: number) => void;
}

/** A view's state as JSON with its undo history, to carry the history across a rebuild or a tab switch. */
type StateJson = ReturnType<EditorState['toJSON']>;

const fromHistory = (saved: unknown, doc: string, extensions: Extension[]): EditorState | null => {
  if (saved === null || typeof saved !== 'object' || (saved as { doc?: unknown }).doc !== doc) return null;
  try {
    return EditorState.fromJSON(saved as StateJson, { extensions }, { history: historyField });
  } catch {
    return null;
  }
};

// What stands around the view depends on the view and the file alone. A keystroke draws the editor's
// frame again (its document view holds the new text), and these need not be drawn with it.
const ViewSectionLabels = memo(SectionLabels);
const ViewPopups = memo(EditorPopups);
const ViewContextMenu = memo(EditorContextMenu);
const ViewSelectionToolbar = memo(SelectionToolbarHost);

export function DocumentEditor(props: DocumentEditorProps) {
  const { filePath, autoFocus = true, placeholderText = '', className } = props;
  const propsRef = useRef(props);
  propsRef.current = props;
  const markdownDocument = isMarkdownViewPath(filePath);
  const csvDocument = /\.csv$/i.test(filePath);
  const csvViewRef = useRef<CsvViewHandle | null>(null);
  const { state: documentState, view: documentView } = useEditorState(filePath, {
    onSaved: () => propsRef.current.onSave?.(),
  });
  // The text the CSV grid is read from: the loaded one, or the last one changed outside the grid.
  const [csvSource, setCsvSource] = useState(() => ({ revision: documentView.revision, text: documentView.content }));
  if (csvSource.revision !== documentView.revision) setCsvSource({ revision: documentView.revision, text: documentView.content });
  const settingsHook = useEditorSettings();
  const scheme = useColorScheme();
  const viewRef = useRef<EditorView | null>(null);
  const [ready, setReady] = useState(false);
  const appearanceRef = useRef<ReturnType<typeof editorAppearance> | null>(null);
  const zoomOffset = useZoomAndGoToLine(ready, viewRef, () => appearanceRef.current?.baseSize ?? 0, (percent) => propsRef.current.onZoomChange?.(percent));
  const appearance = useMemo(() => editorAppearance(settingsHook.settings, filePath, zoomOffset), [settingsHook.settings, filePath, zoomOffset]);
  appearanceRef.current = appearance;
  const settingsRef = useRef(settingsHook.settings);
  settingsRef.current = settingsHook.settings;
  const compartments = useMemo(createCompartments, []);
  const containerRef = useRef<HTMLDivElement | null>(null);
  const syncedContent = useRef<string | HeldText | null>(null);
  const carried = useRef<{ revision: number; json: StateJson } | null>(null);
  const lastScrollTop = useRef(0);
  const lastProgress = useRef<number | null | undefined>(undefined);
  const interacted = useRef(false);
  const [mountedView, setMountedView] = useState<EditorView | null>(null);
  // Markers follow every edit and are resolved again when content is set or loaded.
  const markerSync = useMemo(createMarkerSync, []);

  // The view waits for the settings, so that their arrival does not rebuild it under the user's typing.
  const loaded = documentView.loaded && !documentView.loadFailed && settingsHook.settled;
  const hadFocus = useRef(false);
  const revision = documentView.revision;

  const savePlace = useCallback(
    (view: EditorView) => {
      if (filePath === SETTINGS_PATH) return;
      if (isVirtualPath(filePath) && useVirtualDocumentsStore.getState().getEntry(filePath) === undefined) return;
      useReadingPositionsStore.getState().savePosition(filePath, topPosition(view));
    },
    [filePath],
  );

  const writeSnapshot = useCallback(
    (view: EditorView) => {
      const snapshots = useTabSnapshotsStore.getState();
      const previous = snapshots.getSnapshot(filePath);
      snapshots.saveSnapshot(filePath, {
        content: documentText(view.state),
        scrollTop: lastScrollTop.current,
        topOffset: topPosition(view),
        cursorPos: view.state.selection.main.head,
        isDirty: documentState.isDirty || previous?.isDirty === true,
        savedBody: documentState.savedBody,
      });
      snapshots.saveHistory(filePath, view.state.toJSON({ history: historyField }));
    },
    [filePath, documentState],
  );

  // Creating (and rebuilding) the view.
  useEffect(() => {
    if (!loaded) return undefined;
    let cancelled = false;
    let created: EditorView | null = null;
    const isCurrent = (view: EditorView) => viewRef.current === view;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const later = (delay: number, run: () => void) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        if (viewRef.current === created && created !== null) run();
      }, delay);
      timers.add(timer);
    };
    let scrollTimer: ReturnType<typeof setTimeout> | null = null;
    const reports = createViewReports({
      filePath,
      markdownDocument,
      isCurrent,
      lastProgress,
      onReadingProgressChange: (percent) => propsRef.current.onReadingProgressChange?.(percent),
      onSectionsChange: (headings) => propsRef.current.onSectionsChange?.(headings),
    });

    const onUpdate = (update: ViewUpdate) => {
      const view = update.view;
      const byGrid = update.transactions.some((tr) => tr.annotation(gridEdit) === true);
      if (csvDocument && update.docChanged && !byGrid) setCsvSource({ revision, text: documentText(update.state) });
      if (update.docChanged && update.transactions.some((tr) => tr.annotation(contentSync) === true)) {
        markerSync.contentSet(propsRef.current.documentId, update.state.doc.toString());
      } else if (update.docChanged) {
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
        if (byGrid) reports.publishTextLater(view);
        else reports.publishText(held);
        if (onChange !== undefined) onChange(text());
        reports.reportSectionsLater(view);
      }
      // A CSV file's history is the grid's own, which reports it.
      if (!csvDocument) propsRef.current.onHistoryChange?.(undoDepth(update.state) > 0, redoDepth(update.state) > 0);
      if (update.selectionSet || update.docChanged) {
        const head = update.state.selection.main.head;
        const line = update.state.doc.lineAt(head);
        propsRef.current.onCursorChange?.(line.number, head - line.from + 1);
        const main = update.state.selection.main;
        if (main.empty) useUserContextStore.getState().setCaret(main.head);
        else useUserContextStore.getState().setSelection(update.state.sliceDoc(main.from, main.to), main.from, main.to);
      }
      if (update.geometryChanged || update.docChanged) view.requestMeasure(reports.progressMeasure);
      // The headings come again from the parse a moment after it advanced, in an update that moves
      // nothing: the section labels, drawn before, are placed again then too.
      const headingsChanged = update.startState.field(headingsField, false) !== update.state.field(headingsField, false);
      if (update.geometryChanged || update.docChanged || update.viewportChanged || headingsChanged) {
        view.dom.dispatchEvent(new CustomEvent(GEOMETRY_EVENT));
        reports.reportViewportLater(view);
      }
    };

    const init = async () => {
      const language = markdownDocument || csvDocument ? null : await loadLanguageFor(filePath);
      if (cancelled || containerRef.current === null) return;
      const extensions = buildEditorExtensions({
        markdown: markdownDocument,
        appearance: appearanceRef.current ?? appearance,
        scheme,
        placeholderText,
        compartments,
        language,
        hostPath: filePath,
        hidden: csvDocument,
        callbacks: {
          onUpdate,
          onFocusChange: (focused) => {
            if (!focused) propsRef.current.onBlur?.();
          },
          navigateLink: () => propsRef.current.onNavigateLink,
          onPastedFrontmatter: (frontmatter) => void documentState.mergePastedFrontmatter(frontmatter),
          documentId: () => propsRef.current.documentId,
        },
      });
      const content = documentState.getView().content;
      // A CSV file keeps its own line ends: the grid writes them and the file is saved with them.
      if (csvDocument) extensions.push(csvLineEnds(content));
      const carry = carried.current;
      carried.current = null;
      const state =
        (carry !== null && carry.revision === revision ? fromHistory(carry.json, content, extensions) : null) ??
        fromHistory(useTabSnapshotsStore.getState().getHistory(filePath), content, extensions) ??
        EditorState.create({ doc: content, extensions });
      // The editor holding a CSV file's text is never shown: kept out of the page, it measures nothing.
      const view = new EditorView({ state, parent: csvDocument ? undefined : containerRef.current });
      installTextMetricsProbe(view);
      if (cancelled) {
        view.destroy();
        return;
      }
      created = view;
      viewRef.current = view;
      syncedContent.current = content;
      useCurrentDocumentStore.getState().setDocument(filePath, content, true);
      markerSync.contentSet(propsRef.current.documentId, view.state.doc.toString());
      setReady(true);
      setMountedView(view);

      const onScroll = () => {
        lastScrollTop.current = view.scrollDOM.scrollTop;
        if (scrollTimer !== null) clearTimeout(scrollTimer);
        scrollTimer = setTimeout(() => {
          scrollTimer = null;
          if (viewRef.current !== view) return;
          savePlace(view);
          reports.reportProgress(view);
        }, SCROLL_SETTLE_MS);
        requestAnimationFrame(() => {
          if (viewRef.current === view) reports.reportViewport(view);
        });
      };
      view.scrollDOM.addEventListener('scroll', onScroll, { passive: true });
      const markInteraction = () => void (interacted.current = true);
      for (const type of ['keydown', 'mousedown', 'touchstart', 'wheel'] as const) view.dom.addEventListener(type, markInteraction, { passive: true });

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
      if (scrollTimer !== null) clearTimeout(scrollTimer);
      reports.dispose(created);
      setReady(false);
      setMountedView(null);
      if (created !== null) {
        hadFocus.current = created.hasFocus;
        writeSnapshot(created);
        savePlace(created);
        carried.current = { revision, json: created.state.toJSON({ history: historyField }) };
        created.destroy();
        if (viewRef.current === created) viewRef.current = null;
      }
      useUserContextStore.getState().clear();
    };
    // The font key and the scheme rebuild the view; the rest is reconfigured in place below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, revision, filePath, scheme, appearance.fontKey]);

  // The session document id may arrive after the text: its markers are resolved against the text then.
  useEffect(() => {
    const view = viewRef.current;
    if (view !== null && ready) markerSync.contentSet(props.documentId, view.state.doc.toString());
  }, [props.documentId, ready, markerSync]);

  // Staged edits reach the document through the editor that shows it; waiting ones are staged now.
  useEffect(() => {
    const documentId = props.documentId;
    if (mountedView === null || documentId === null || documentId === undefined || documentId === '') return undefined;
    const forget = showEditor(documentId, mountedView);
    editorShowsDocument(documentId, mountedView);
    return forget;
  }, [props.documentId, mountedView]);

  // In-place changes: theme, wrapping, diagram switch.
  useEffect(() => {
    const view = viewRef.current;
    if (view === null) return;
    view.dispatch({
      effects: [
        compartments.theme.reconfigure(editorTheme(appearance.theme)),
        compartments.wrapping.reconfigure(wrappingExtension(appearance.lineWrapping)),
        compartments.mermaid.reconfigure(renderMermaidFacet.of(appearance.renderMermaid)),
      ],
    });
  }, [ready, appearance.theme, appearance.lineWrapping, appearance.renderMermaid, compartments]);

  // Content sync: a text the document state holds that the view does not (a restored snapshot).
  useEffect(() => {
    const view = viewRef.current;
    if (view === null || documentView.contentSource === syncedContent.current || documentView.content === syncedContent.current) return;
    if (documentView.content === documentText(view.state)) {
      syncedContent.current = documentView.content;
      return;
    }
    syncedContent.current = documentView.content;
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: documentView.content },
      annotations: [Transaction.addToHistory.of(false), contentSync.of(true)],
    });
    useCurrentDocumentStore.getState().setDocument(filePath, documentView.content, true);
    propsRef.current.onChange?.(documentView.content);
    // Read through the source: the editor's own held text is not copied on each keystroke.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [documentView.contentSource, filePath, ready]);

  // The current-document store follows the state before the view exists.
  useEffect(() => {
    if (viewRef.current === null) useCurrentDocumentStore.getState().setDocument(filePath, documentView.content, documentView.loaded);
    useCurrentDocumentStore.getState().setError(filePath, documentView.loadFailed ? documentView.error : null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filePath, documentView.contentSource, documentView.loaded, documentView.loadFailed, documentView.error]);

  useScrollTarget(props.scrollTarget, ready, viewRef, interacted, () => propsRef.current.onScrollTargetConsumed?.());

  const keepPlace = useCallback(
    (view: EditorView) => {
      writeSnapshot(view);
      savePlace(view);
    },
    [writeSnapshot, savePlace],
  );
  useEditorHandle({
    filePath,
    csvDocument,
    documentState,
    viewRef,
    csvViewRef,
    markerSync,
    documentId: () => propsRef.current.documentId ?? null,
    renderMermaid: () => appearanceRef.current?.renderMermaid ?? appearance.renderMermaid,
    settings: () => settingsRef.current,
    keepPlace,
  });

  // The CSV grid writes into the view's document: a change of cells as the lines it changes.
  const csvTarget = useMemo(() => csvDocumentTarget(() => viewRef.current, () => documentState.getView().content), [documentState]);

  const cssVariables = appearance.cssVariables as CSSProperties;

  return (
    <div className={`${styles.editor} ${className ?? ''}`} style={cssVariables} data-testid="editor" data-dirty={documentView.isDirty || undefined}>
      <div ref={containerRef} className={styles.host} data-editor-root="" hidden={!loaded || csvDocument} />
      {csvDocument && loaded && (
        <CsvView
          filePath={filePath}
          content={csvSource.text}
          ref={csvViewRef}
          // The grid's text goes through the editor's document, so it saves like any edit; the grid
          // keeps the undo history itself.
          document={csvTarget}
          onHistoryChange={props.onHistoryChange}
        />
      )}
      {markdownDocument && mountedView !== null && containerRef.current !== null && <ViewSectionLabels view={mountedView} host={containerRef.current} />}
      {mountedView !== null && <ViewPopups />}
      {mountedView !== null && <ViewContextMenu view={mountedView} />}
      {markdownDocument && loaded && props.documentId !== null && props.documentId !== undefined && <FillPlaceholdersPill documentId={props.documentId} text={documentView.contentSource} />}
      {mountedView !== null && <ViewSelectionToolbar view={mountedView} documentId={props.documentId ?? null} filePath={filePath} markdown={markdownDocument} />}
      <EditorNotices filePath={filePath} view={documentView} state={documentState} />
    </div>
  );
}
