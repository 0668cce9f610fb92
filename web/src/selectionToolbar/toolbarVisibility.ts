// When the selection toolbar shows, and the pointer-drag flag that keeps it away while the mouse
// still selects: it appears only once the button is released.

export interface SelectionInfo {
  readonly hasSelection: boolean;
  readonly text: string;
  readonly from: number;
  readonly to: number;
}

export interface ToolbarConditions {
  readonly markdown: boolean;
  /** The editor, or a table cell inside it, has the focus. */
  readonly focused: boolean;
  readonly contextMenuOpen: boolean;
  readonly dragging: boolean;
  /** Escape or one of the toolbar's actions closed it for this selection. */
  readonly dismissed: boolean;
  readonly selection: SelectionInfo;
}

export function toolbarShows(conditions: ToolbarConditions): boolean {
  return conditions.markdown && conditions.focused && !conditions.contextMenuOpen && !conditions.dragging && !conditions.dismissed && conditions.selection.hasSelection;
}

const CONTROL_SELECTOR = 'button, [role="button"], input, textarea, select, a[href], label, summary';

/** A press on one of these inside the editor is a control's, not the start of a text selection. */
export function isControlTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(CONTROL_SELECTOR) !== null;
}
