// The insert menu's request of each editor: where it opened, from the "/" trigger or the "+"
// button, on a table line or not, and the query typed after the "/".

import type { EditorView, Rect } from '@codemirror/view';
import { create } from 'zustand';
import { documentIdOf } from '../editor/documentIdFacet';
import { hidePopup, isPopupOpen, showPopup } from '../popups/popupField';
import { cancelInlineInsert, useInlineInsertStore } from '../selectionActions/api';
import { activeSlash, endSlashTrigger } from './slashTrigger';

export interface InsertMenuRequest {
  readonly pos: number;
  /** Where the typed "/" stands; null for the "+" button. */
  readonly slashFrom: number | null;
  readonly source: 'slash' | 'plus';
  readonly tableContext: boolean;
  readonly getAnchorRect?: () => Rect | null;
  readonly resetColumnWidths?: () => void;
}

export type InsertStep = 'root' | 'table' | 'chart' | 'toc' | 'code' | 'image' | 'inline-ai' | 'ostrel';

export interface OpenInsertMenu {
  readonly view: EditorView;
  readonly request: InsertMenuRequest;
  readonly query: string;
  /** The step shown; kept here so that the menu survives its popup being placed again. */
  readonly step: InsertStep;
  /** True once the user came back to the root from a step (the root then takes the focus). */
  readonly cameBack: boolean;
}

export const useInsertMenuStore = create<{ open: OpenInsertMenu | null }>()(() => ({ open: null }));

export const INSERT_MENU_POPUP = 'insert-menu';

/** Opens the menu as the editor popup "insert-menu" below the request position. */
export function openInsertMenu(view: EditorView, request: InsertMenuRequest): void {
  const documentId = documentIdOf(view.state);
  // A failed inline insert of this document is cleared when a new menu opens.
  if (documentId !== null && useInlineInsertStore.getState().get(documentId)?.status === 'error') cancelInlineInsert(documentId);
  useInsertMenuStore.setState({ open: { view, request, query: '', step: 'root', cameBack: false } });
  hidePopup(view, INSERT_MENU_POPUP);
  showPopup(view, { id: INSERT_MENU_POPUP, kind: INSERT_MENU_POPUP, pos: request.pos, above: false, ...(request.getAnchorRect !== undefined ? { getAnchorRect: request.getAnchorRect } : {}) });
}

/** Closes the menu of `view`: the request cleared, a failed inline insert cancelled, the trigger ended. */
export function closeInsertMenu(view: EditorView, focus = true): void {
  const open = useInsertMenuStore.getState().open;
  if (open?.view !== view) return;
  useInsertMenuStore.setState({ open: null });
  const documentId = documentIdOf(view.state);
  if (documentId !== null && useInlineInsertStore.getState().get(documentId)?.status === 'error') cancelInlineInsert(documentId);
  hidePopup(view, INSERT_MENU_POPUP);
  if (activeSlash(view.state) !== null) view.dispatch({ effects: endSlashTrigger.of(null) });
  if (focus) view.focus();
}

export function setInsertStep(view: EditorView, step: InsertStep): void {
  const open = useInsertMenuStore.getState().open;
  if (open?.view === view) useInsertMenuStore.setState({ open: { ...open, step, cameBack: open.cameBack || (step === 'root' && open.step !== 'root') } });
}

/** Shows the menu's popup again at `pos` (after the text it stood at was removed). */
export function placeInsertMenuAt(view: EditorView, pos: number): void {
  const open = useInsertMenuStore.getState().open;
  if (open?.view !== view) return;
  useInsertMenuStore.setState({ open: { ...open, request: { ...open.request, pos, slashFrom: null } } });
  if (!isPopupOpen(view.state, INSERT_MENU_POPUP)) showPopup(view, { id: INSERT_MENU_POPUP, kind: INSERT_MENU_POPUP, pos, above: false });
}

/** The popup was removed by the popup layer: the request goes without taking the focus. */
export function forgetInsertMenu(view: EditorView): void {
  if (useInsertMenuStore.getState().open?.view === view && !isPopupOpen(view.state, INSERT_MENU_POPUP)) useInsertMenuStore.setState({ open: null });
}

export function setInsertMenuQuery(view: EditorView, query: string): void {
  const open = useInsertMenuStore.getState().open;
  if (open !== null && open.view === view && open.query !== query) useInsertMenuStore.setState({ open: { ...open, query } });
}

export function insertMenuFor(view: EditorView): OpenInsertMenu | null {
  const open = useInsertMenuStore.getState().open;
  return open?.view === view ? open : null;
}
