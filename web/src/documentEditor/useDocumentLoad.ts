// Loading and saving the editor's file: the document state made for its path (a save tells the
// host), and the editor settings, which the view waits for so that their arrival does not rebuild
// it under the user's typing.

import { useEditorSettings } from '../editor/settings/useEditorSettings';
import type { EditorSettings } from '../editor/settings/editorSettings';
import { type DocumentState, type DocumentStateView, useEditorState } from '../saving/api';

export interface DocumentLoad {
  readonly documentState: DocumentState;
  readonly documentView: DocumentStateView;
  readonly settings: EditorSettings | null;
  /** The text is loaded (without failure) and the settings are settled: the view can be made. */
  readonly loaded: boolean;
}

export function useDocumentLoad(filePath: string, onSaved: () => void): DocumentLoad {
  const { state: documentState, view: documentView } = useEditorState(filePath, { onSaved });
  const { settings, settled } = useEditorSettings();
  const loaded = documentView.loaded && !documentView.loadFailed && settled;
  return { documentState, documentView, settings, loaded };
}
