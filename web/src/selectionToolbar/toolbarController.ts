// Opens and closes the selection toolbar of one editor. It follows the editor's selection, focus and
// text through an update listener added to the view, and the pointer-drag flag through mouse events:
// a left press on the text (not on a control) sets it; the release anywhere in the window, a move
// with no button held or the window losing the focus clears it. Escape anywhere, or one of the
// toolbar's actions, closes the toolbar until the selection changes.

import { Compartment, StateEffect } from '@codemirror/state';
import { EditorView, type Rect } from '@codemirror/view';
import { hidePopup, isPopupOpen, showPopup } from '../popups/popupField';
import { selectionInfoOf, TOOLBAR_POPUP_ID } from './toolbarStore';
import { isControlTarget, toolbarShows, type SelectionInfo } from './toolbarVisibility';

export interface ToolbarController {
  /** The editor's right-click menu tells when it opens and closes. */
  setContextMenuOpen(open: boolean): void;
  dismiss(): void;
  dispose(): void;
}

const CELL_SELECTOR = 'td, th';

/** The table cell inside the editor that holds the focus or the DOM selection, if any. */
function tableCellOf(view: EditorView, node: Node | null | undefined): HTMLElement | null {
  const element = node instanceof Element ? node : (node?.parentElement ?? null);
  const cell = element?.closest<HTMLElement>(CELL_SELECTOR) ?? null;
  return cell !== null && view.dom.contains(cell) ? cell : null;
}

/** Inside a table cell the DOM selection's box is the anchor, since the cell draws its own text. */
function cellSelectionRect(view: EditorView): Rect | null {
  const selection = document.getSelection();
  if (selection === null || selection.rangeCount === 0 || tableCellOf(view, selection.anchorNode) === null) return null;
  const box = selection.getRangeAt(0).getBoundingClientRect();
  return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
}

export function installToolbarController(view: EditorView, markdown: boolean, onSelection: (selection: SelectionInfo) => void): ToolbarController {
  let disposed = false;
  let dragging = false;
  let dismissed = false;
  let contextMenuOpen = false;
  let selection = selectionInfoOf(view);

  const focused = () => view.hasFocus || tableCellOf(view, document.activeElement) !== null;

  const refresh = () => {
    if (disposed) return;
    const wanted = toolbarShows({ markdown, focused: focused(), contextMenuOpen, dragging, dismissed, selection });
    const open = isPopupOpen(view.state, TOOLBAR_POPUP_ID);
    if (wanted && !open) {
      showPopup(view, {
        id: TOOLBAR_POPUP_ID,
        kind: TOOLBAR_POPUP_ID,
        pos: selection.from,
        end: selection.to,
        above: true,
        trackSelection: true,
        centerOnRange: true,
        getAnchorRect: () => cellSelectionRect(view),
      });
    } else if (!wanted && open) hidePopup(view, TOOLBAR_POPUP_ID);
  };
  // The view may not be dispatched to while it is updating: changes are looked at just after.
  const refreshSoon = () => queueMicrotask(refresh);

  const compartment = new Compartment();
  const listener = EditorView.updateListener.of((update) => {
    if (!update.selectionSet && !update.docChanged && !update.focusChanged) return;
    const next = selectionInfoOf(update.view);
    if (next.from !== selection.from || next.to !== selection.to) dismissed = false;
    selection = next;
    onSelection(next);
    refreshSoon();
  });
  view.dispatch({ effects: StateEffect.appendConfig.of(compartment.of(listener)) });

  const setDragging = (value: boolean) => {
    if (dragging === value) return;
    dragging = value;
    refreshSoon();
  };
  const onPress = (event: MouseEvent) => {
    if (event.button === 0 && !isControlTarget(event.target)) setDragging(true);
  };
  const onRelease = () => setDragging(false);
  const onMove = (event: MouseEvent) => {
    if (event.buttons === 0) setDragging(false);
  };
  const onEscape = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || !isPopupOpen(view.state, TOOLBAR_POPUP_ID)) return;
    dismissed = true;
    refreshSoon();
  };
  view.dom.addEventListener('mousedown', onPress);
  window.addEventListener('mouseup', onRelease, true);
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('blur', onRelease);
  window.addEventListener('keydown', onEscape, true);
  view.dom.addEventListener('focusin', refreshSoon);
  view.dom.addEventListener('focusout', refreshSoon);
  onSelection(selection);
  // An editor built again keeps its selection and focus: the toolbar comes back with them.
  refreshSoon();

  return {
    setContextMenuOpen: (open) => {
      contextMenuOpen = open;
      refreshSoon();
    },
    dismiss: () => {
      dismissed = true;
      refreshSoon();
    },
    dispose: () => {
      disposed = true;
      view.dom.removeEventListener('mousedown', onPress);
      window.removeEventListener('mouseup', onRelease, true);
      window.removeEventListener('mousemove', onMove, true);
      window.removeEventListener('blur', onRelease);
      window.removeEventListener('keydown', onEscape, true);
      view.dom.removeEventListener('focusin', refreshSoon);
      view.dom.removeEventListener('focusout', refreshSoon);
      // A view that is being destroyed takes the listener with it.
      if (view.dom.isConnected) {
        view.dispatch({ effects: compartment.reconfigure([]) });
        hidePopup(view, TOOLBAR_POPUP_ID);
      }
    },
  };
}
