// The small editor operations of the result actions, on the editor showing the card's document.
// Each change is one transaction, so one undo takes it back.

import type { EditorView } from '@codemirror/view';
import { shownEditorFor } from '../../stagedEdits/api';
import { getActiveEditor } from '../../stores/activeEditor';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';

export function editorActions(documentId: string) {
  const view = (): EditorView | null => shownEditorFor(documentId);

  return {
    replaceRange(from: number, to: number, text: string): boolean {
      const editor = view();
      if (editor === null) {
        console.warn('[useEditorActions] No editor view available for replaceRange');
        return false;
      }
      if (from < 0 || to > editor.state.doc.length || from > to) {
        console.warn('[useEditorActions] Invalid range:', from, to);
        return false;
      }
      editor.dispatch({ changes: { from, to, insert: text }, selection: { anchor: from + text.length }, scrollIntoView: true, userEvent: 'input.replace' });
      editor.focus();
      return true;
    },

    insertAt(position: number, text: string): boolean {
      const editor = view();
      if (editor === null) {
        console.warn('[useEditorActions] No editor view available for insertAt');
        return false;
      }
      if (position < 0 || position > editor.state.doc.length) {
        console.warn('[useEditorActions] Invalid position:', position);
        return false;
      }
      editor.dispatch({ changes: { from: position, insert: text }, selection: { anchor: position + text.length }, scrollIntoView: true, userEvent: 'input' });
      editor.focus();
      return true;
    },

    insertAtEnd(text: string): boolean {
      const path = useCurrentDocumentStore.getState().filePath;
      const handle = view() === null ? null : getActiveEditor(path);
      if (handle === null) return false;
      handle.appendContent(text);
      return true;
    },

    textOf(range: { from: number; to: number }): string | null {
      return view()?.state.sliceDoc(range.from, range.to) ?? null;
    },

    getSelectionRange(): { from: number; to: number } | null {
      const editor = view();
      if (editor === null) return null;
      const { from, to } = editor.state.selection.main;
      return { from, to };
    },

    focusEditor(): void {
      view()?.focus();
    },
  };
}
