// The handle the rest of the page reaches the shown editor by (save, reload, text, undo, the
// export's source, staged edits, markers), registered while the editor is mounted, and the flush
// that writes the tab's snapshot and reading place when the window closes.

import { redo as redoCommand, undo as undoCommand } from '@codemirror/commands';
import { EditorSelection, Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { useEffect, type MutableRefObject } from 'react';
import type { CsvViewHandle } from '../csv/api';
import type { EditorSettings } from '../editor/settings/editorSettings';
import { appendedText } from '../editor/viewMath';
import { handleMarkerClick, openFindingCard as openFindingCardInView, setHoveredMarker as setHoveredMarkerInView, type createMarkerSync } from '../markers/api';
import type { DocumentState } from '../saving/api';
import { applyMutations as applyMutationsToView } from '../stagedEdits/api';
import { clearActiveEditor, setActiveEditor, type EditorHandle } from '../stores/activeEditor';
import { registerCloseFlush } from '../stores/closeGuard';
import { useUserContextStore } from '../stores/userContextStore';
import { documentText } from './documentText';

export interface EditorHandleSources {
  readonly filePath: string;
  readonly csvDocument: boolean;
  readonly documentState: DocumentState;
  readonly viewRef: MutableRefObject<EditorView | null>;
  readonly csvViewRef: MutableRefObject<CsvViewHandle | null>;
  readonly markerSync: ReturnType<typeof createMarkerSync>;
  /** The document id, the diagram switch and the settings as they are when asked. */
  readonly documentId: () => string | null;
  readonly renderMermaid: () => boolean;
  readonly settings: () => EditorSettings | null | undefined;
  /** Writes the tab's snapshot and reading place of `view`. */
  readonly keepPlace: (view: EditorView) => void;
}

export function useEditorHandle(sources: EditorHandleSources): void {
  const { filePath, csvDocument, documentState, viewRef, csvViewRef, markerSync, keepPlace } = sources;
  useEffect(() => {
    const view = () => viewRef.current;
    const text = () => {
      const current = view();
      return current === null ? documentState.getView().content : documentText(current.state);
    };
    const handle: EditorHandle = {
      path: filePath,
      save: () => (csvViewRef.current?.flush(), documentState.save()),
      saveReviewed: () => (csvViewRef.current?.flush(), documentState.saveReviewed()),
      reload: () => documentState.reload(),
      reloadFrontmatter: () => documentState.reloadFrontmatter(),
      getDocText: () => (csvViewRef.current?.flush(), text()),
      undo: () => (csvDocument ? (csvViewRef.current?.undo() ?? false) : view() === null ? false : undoCommand(view()!)),
      redo: () => (csvDocument ? (csvViewRef.current?.redo() ?? false) : view() === null ? false : redoCommand(view()!)),
      focus: () => view()?.focus(),
      appendContent: (added: string) => {
        const current = view();
        if (current === null) return;
        const insert = appendedText(current.state.doc.toString(), added);
        const end = current.state.doc.length + insert.length;
        current.dispatch({ changes: { from: current.state.doc.length, insert }, selection: EditorSelection.cursor(end), scrollIntoView: true });
      },
      setContent: (replacement: string) => {
        const current = view();
        if (current === null) return;
        current.dispatch({ changes: { from: 0, to: current.state.doc.length, insert: replacement }, annotations: Transaction.addToHistory.of(false) });
        markerSync.contentSet(sources.documentId(), current.state.doc.toString());
      },
      getView: view,
      getContent: () => {
        const current = view();
        return current === null ? null : documentText(current.state);
      },
      getExportSource: () => {
        const settings = sources.settings();
        return {
          content: text(),
          frontmatter: documentState.getView().frontmatter,
          filePath,
          documentId: sources.documentId(),
          renderMermaid: sources.renderMermaid(),
          proseFont: settings?.font_prose ?? null,
          proseFontFamily: settings?.prose_font_family ?? null,
        };
      },
      applyMutations: (mutations) => {
        const current = view();
        if (current !== null) applyMutationsToView(current, mutations);
      },
      getUserContext: () => useUserContextStore.getState().getSnapshot(),
      openAiAction: (markerId) => {
        const current = view();
        if (current !== null) handleMarkerClick({ markerIds: [markerId] }, current);
      },
      setHoveredMarker: (markerId) => {
        const current = view();
        if (current !== null) setHoveredMarkerInView(current, markerId);
      },
      openFindingCard: (markerId) => {
        const current = view();
        if (current !== null) openFindingCardInView(markerId, current);
      },
    };
    setActiveEditor(handle);
    const stopFlush = registerCloseFlush(() => {
      csvViewRef.current?.flush();
      const current = view();
      if (current !== null) keepPlace(current);
    });
    return () => {
      stopFlush();
      clearActiveEditor(handle);
    };
    // The handle is made again for another file, document state or place keeper; the rest is read through the sources.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filePath, documentState, keepPlace]);
}
