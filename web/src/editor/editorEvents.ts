// The DOM events of the editor element.

/** Sent (without bubbling) whenever the editor's geometry, text, viewport or headings changed. */
export const GEOMETRY_EVENT = 'ostrel-editor-geometry';

/** Sent (without bubbling) on the editor element when the margin's "+" button moved, showed or hid. */
export const INSERT_PLUS_EVENT = 'ostrel-insert-plus-moved';
