// The insert menu's request of each editor: where it opened, from the "/" trigger or the "+"
// button, on a table line or not, and the query typed after the "/".

import type { EditorView, Rect } from '@codemirror/view';
import { create } from 'zustand';

export interface InsertMenuRequest {
  readonly pos: number;
  /** Where the typed "/" stands; null for the "+" button. */
  readonly slashFrom: number | null;
  readonly source: 'slash' | 'plus';
  readonly tableContext: boolean;
  readonly getAnchorRect?: () => Rect | null;
  readonly resetColumnWidths?: () => void;
}

export interface OpenInsertMenu {
  readonly view: EditorView;
  readonly request: InsertMenuRequest;
  readonly query: string;
}

export const useInsertMenuStore = create<{ open: OpenInsertMenu | null }>()(() => ({ open: null }));

type Opener = (view: EditorView, request: InsertMenuRequest) => void;

let opener: Opener = (view, request) => useInsertMenuStore.setState({ open: { view, request, query: '' } });

/** The editor component decides how the menu opens (its popup); until then the request is only kept. */
export function setInsertMenuOpener(next: Opener): void {
  opener = next;
}

export function openInsertMenu(view: EditorView, request: InsertMenuRequest): void {
  opener(view, request);
}

export function setInsertMenuQuery(view: EditorView, query: string): void {
  const open = useInsertMenuStore.getState().open;
  if (open !== null && open.view === view && open.query !== query) useInsertMenuStore.setState({ open: { ...open, query } });
}

export function insertMenuFor(view: EditorView): OpenInsertMenu | null {
  const open = useInsertMenuStore.getState().open;
  return open?.view === view ? open : null;
}
