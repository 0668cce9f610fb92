// How a grid opens its table's menu (the "⋮" button): the insert menu provides the opener, so that
// the grid needs nothing of the menu.

import { Facet } from '@codemirror/state';
import type { EditorView, Rect } from '@codemirror/view';

export interface TableMenuRequest {
  readonly pos: number;
  readonly getAnchorRect?: (() => Rect | null) | undefined;
  readonly resetColumnWidths?: (() => void) | undefined;
}

export type TableMenuOpener = (view: EditorView, request: TableMenuRequest) => void;

/** The opener of the table's menu; none when no menu is part of the editor. */
export const tableMenuOpener = Facet.define<TableMenuOpener, TableMenuOpener | null>({ combine: (openers) => openers[0] ?? null });
