// What the selection toolbar and the editor's dialogs draw from: the editor they belong to, its
// current selection, and the actions its host carries out (the host lives as long as the editor,
// the toolbar only while it is shown).

import type { EditorView } from '@codemirror/view';
import { create } from 'zustand';
import type { OstrelItem } from '../ostrels/api';
import type { SelectionInfo } from './toolbarVisibility';

export const TOOLBAR_POPUP_ID = 'floating-toolbar';

export interface ToolbarActions {
  readonly runOstrel: (recipe: OstrelItem) => void;
  readonly annotate: (color: string) => void;
  readonly aiRewrite: () => void;
  readonly openLinkDialog: () => void;
  /** Closes the toolbar until the selection changes. */
  readonly dismiss: () => void;
}

export interface LinkDialogRequest {
  readonly view: EditorView;
  readonly text: string;
  readonly from: number;
  readonly to: number;
}

export interface GoToLineRequest {
  readonly view: EditorView;
  readonly lineCount: number;
  readonly currentLine: number;
}

export interface SelectionToolbarState {
  readonly view: EditorView | null;
  readonly documentId: string | null;
  readonly selection: SelectionInfo;
  readonly annotating: boolean;
  readonly actions: ToolbarActions | null;
  readonly linkDialog: LinkDialogRequest | null;
  readonly goToLine: GoToLineRequest | null;
}

export const NO_SELECTION: SelectionInfo = { hasSelection: false, text: '', from: 0, to: 0 };

export const useSelectionToolbarStore = create<SelectionToolbarState>()(() => ({
  view: null,
  documentId: null,
  selection: NO_SELECTION,
  annotating: false,
  actions: null,
  linkDialog: null,
  goToLine: null,
}));

/** The selection info of an editor state: with no selection, the text is empty and both ends are the caret. */
export function selectionInfoOf(view: EditorView): SelectionInfo {
  const main = view.state.selection.main;
  return { hasSelection: !main.empty, text: view.state.sliceDoc(main.from, main.to), from: main.from, to: main.to };
}

export function openLinkDialog(view: EditorView, text: string, from: number, to: number): void {
  useSelectionToolbarStore.setState({ linkDialog: { view, text, from, to } });
}

/** The go-to-line dialog with the line count and the caret's line (Ctrl+G or Cmd+G). */
export function openGoToLine(view: EditorView): void {
  const head = view.state.selection.main.head;
  useSelectionToolbarStore.setState({ goToLine: { view, lineCount: view.state.doc.lines, currentLine: view.state.doc.lineAt(head).number } });
}
