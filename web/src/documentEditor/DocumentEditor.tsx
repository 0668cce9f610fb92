// The document editor: one CodeMirror view for the document of the active tab. It loads and saves
// through the document state, reports text, headings, history, caret, reading progress and zoom to
// its host, and remembers the tab's text, caret, scroll place and undo history when it goes away.
//
// Lifecycle: mount -> the document state loads ("Loading...") -> the view is created (a language
// pack may load first; a view created after unmount is destroyed at once) -> ready. The view is
// rebuilt when the file, the colour scheme, the font settings or the loaded revision change; the
// theme, wrapping and diagram switch are reconfigured in place. Unmount or rebuild writes the tab
// snapshot, the undo history and the reading position.
//
// Each concern is a hook or a module of its own; this host only composes them, in the order their
// effects run: the view is made before the parts that follow it act on it.

import { useMemo, useRef, type CSSProperties } from 'react';
import { CsvView } from '../csv/api';
import { isMarkdownViewPath } from '../files/fileKinds';
import { createMarkerSync } from '../markers/api';
import { useColorScheme } from '../theme/colorScheme';
import styles from '../editor/DocumentEditor.module.css';
import type { DocumentEditorProps } from './documentEditorProps';
import { EditorNotices } from './EditorNotices';
import { EditorOverlays } from './EditorOverlays';
import { useCsvGrid } from './useCsvGrid';
import { useCurrentDocumentSync } from './useCurrentDocumentSync';
import { useDocumentLoad } from './useDocumentLoad';
import { useDocumentView } from './useDocumentView';
import { useEditorHandle } from './useEditorHandle';
import { useMarkersFollow } from './useMarkersFollow';
import { useMountedView } from './useMountedView';
import { useScrollTarget } from './useScrollTarget';
import { useTabPlace } from './useTabPlace';
import { useAppearanceInPlace, useViewAppearance } from './useViewAppearance';

export type { DocumentEditorProps };

export function DocumentEditor(props: DocumentEditorProps) {
  const { filePath, className } = props;
  const propsRef = useRef(props);
  propsRef.current = props;
  const markdownDocument = isMarkdownViewPath(filePath);
  const csvDocument = /\.csv$/i.test(filePath);
  const containerRef = useRef<HTMLDivElement | null>(null);
  const scheme = useColorScheme();

  const { documentState, documentView, settings, loaded } = useDocumentLoad(filePath, () => propsRef.current.onSave?.());
  const mounted = useMountedView();
  const csv = useCsvGrid(documentView, documentState, mounted.viewRef);
  const look = useViewAppearance(filePath, settings, mounted, (percent) => propsRef.current.onZoomChange?.(percent));
  const place = useTabPlace(filePath, documentState);
  // Markers follow every edit and are resolved again when content is set or loaded.
  const markerSync = useMemo(createMarkerSync, []);

  const { syncedContent, interacted } = useDocumentView({
    filePath,
    markdownDocument,
    csvDocument,
    loaded,
    revision: documentView.revision,
    scheme,
    look,
    propsRef,
    documentState,
    containerRef,
    mounted,
    markerSync,
    place,
    csvChangedOutside: csv.changedOutside,
  });
  useMarkersFollow(markerSync, props.documentId, mounted);
  useAppearanceInPlace(look, mounted);
  useCurrentDocumentSync({ filePath, documentView, mounted, syncedContent, onChange: (text) => propsRef.current.onChange?.(text) });
  useScrollTarget(props.scrollTarget, mounted.ready, mounted.viewRef, interacted, () => propsRef.current.onScrollTargetConsumed?.());
  useEditorHandle({
    filePath,
    csvDocument,
    documentState,
    viewRef: mounted.viewRef,
    csvViewRef: csv.csvViewRef,
    markerSync,
    documentId: () => propsRef.current.documentId ?? null,
    renderMermaid: () => look.appearanceRef.current?.renderMermaid ?? look.appearance.renderMermaid,
    settings: () => look.settingsRef.current,
    keepPlace: place.keepPlace,
  });

  return (
    <div className={`${styles.editor} ${className ?? ''}`} style={look.appearance.cssVariables as CSSProperties} data-testid="editor" data-dirty={documentView.isDirty || undefined}>
      <div ref={containerRef} className={styles.host} data-editor-root="" hidden={!loaded || csvDocument} />
      {csvDocument && loaded && (
        // The grid's text goes through the editor's document, so it saves like any edit; the grid
        // keeps the undo history itself.
        <CsvView filePath={filePath} content={csv.text} ref={csv.csvViewRef} document={csv.target} onHistoryChange={props.onHistoryChange} />
      )}
      <EditorOverlays
        view={mounted.view}
        host={containerRef.current}
        filePath={filePath}
        documentId={props.documentId}
        markdown={markdownDocument}
        loaded={loaded}
        text={documentView.contentSource}
      />
      <EditorNotices filePath={filePath} view={documentView} state={documentState} />
    </div>
  );
}
