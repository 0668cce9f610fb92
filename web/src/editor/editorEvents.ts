// The DOM events of the editor element.

/** Sent (without bubbling) whenever the editor's geometry, text or viewport changed. */
export const GEOMETRY_EVENT = 'ostrel-editor-geometry';
