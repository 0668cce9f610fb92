// What a block widget (a code card, a picture, a table) can tell the selection layer about itself.
// A widget registers its element; the layer then asks it for the rectangles of a selected text range
// inside it and for the text position under the pointer. A widget that registers nothing, or any
// block widget that is not registered, is covered by one full-width band when selected.

import type { Box } from '../editor/rectOutline';

export interface SelectionWidget {
  /** How far the widget's band reaches past the text column on both sides, in px. */
  readonly bleed: number;
  /** Client rectangles of the document range `from`..`to` inside the widget, clipped to its text area. */
  readonly rectsForRange?: (from: number, to: number) => readonly Box[];
  /** The document position under a client point inside the widget, or null. */
  readonly posAtPoint?: (x: number, y: number) => number | null;
}

const registered = new WeakMap<Element, SelectionWidget>();
let registeredCount = 0;

/** Registers a widget's element; the answer unregisters it. */
export function registerSelectionWidget(element: Element, widget: SelectionWidget): () => void {
  if (!registered.has(element)) registeredCount += 1;
  registered.set(element, widget);
  return () => {
    if (registered.delete(element)) registeredCount -= 1;
  };
}

/** The registered widget whose element holds `node`, with that element. */
export function selectionWidgetAt(node: Node | null, within: Element): { element: Element; widget: SelectionWidget } | null {
  if (registeredCount === 0) return null;
  for (let at: Node | null = node; at !== null && at !== within; at = at.parentNode) {
    const widget = at instanceof Element ? registered.get(at) : undefined;
    if (widget !== undefined && at instanceof Element) return { element: at, widget };
  }
  return null;
}

/** Whether any widget is registered at all (the mouse handling stays the editor's own until one is). */
export function anySelectionWidgets(): boolean {
  return registeredCount > 0;
}
