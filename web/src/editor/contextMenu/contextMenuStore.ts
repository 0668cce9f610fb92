// The editor's right-click menu that is open, if any: where it opens, on what (a table cell or the
// text) and its sections. While it is open, cells take no typing and the selection toolbar stays away.

import type { EditorView } from '@codemirror/view';
import { create } from 'zustand';

export interface ContextMenuItem {
  readonly key: string;
  readonly label: string;
  readonly icon: string;
  readonly disabled: boolean;
  readonly danger: boolean;
  readonly run?: () => void;
  readonly children?: readonly ContextMenuItem[];
}

export interface ContextMenuSection {
  readonly key: string;
  readonly items: readonly ContextMenuItem[];
}

export interface ContextMenuRequest {
  readonly view: EditorView;
  readonly x: number;
  readonly y: number;
  readonly context: 'cell' | 'prose';
  readonly sections: readonly ContextMenuSection[];
}

export const useEditorContextMenu = create<{ request: ContextMenuRequest | null }>()(() => ({ request: null }));

export function openEditorContextMenu(request: ContextMenuRequest): void {
  useEditorContextMenu.setState({ request });
}

export function closeEditorContextMenu(): void {
  if (useEditorContextMenu.getState().request !== null) useEditorContextMenu.setState({ request: null });
}

export function isEditorContextMenuOpen(): boolean {
  return useEditorContextMenu.getState().request !== null;
}
