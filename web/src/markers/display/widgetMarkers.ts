// Widgets that replace the text they show (tables, code blocks) draw the markers of that text
// themselves and give each marker element the ids it shows in `data-marker-ids`. The editor's own
// marks carry the attribute too, but those are placed by their text position; only an element inside
// a widget (drawn uneditable) stands for a marker that has no text of its own on screen.

import type { EditorView } from '@codemirror/view';

/** The element a widget of the view draws for the marker, if one does. */
export function widgetMarkerElement(view: EditorView, markerId: string): Element | null {
  for (const element of view.contentDOM.querySelectorAll('[data-marker-ids]')) {
    const ids = (element.getAttribute('data-marker-ids') ?? '').split(/\s+/);
    if (!ids.includes(markerId)) continue;
    const widget = element.closest('[contenteditable="false"]');
    // A read-only editor's whole text is uneditable: only an element below it counts as a widget.
    if (widget !== null && widget !== view.contentDOM && view.contentDOM.contains(widget)) return element;
  }
  return null;
}
