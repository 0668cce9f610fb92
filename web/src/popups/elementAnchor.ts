// A popup anchor that follows an element drawn in the editor (a widget's piece of text) instead of a
// text position, for `getAnchorRect`. While the element is in the page the popup stands by its
// rectangle; once it is gone (the widget was drawn again without it, or scrolled out of the drawn part
// of the text) by its last rectangle, moved as far as the text has moved since. Until the element has
// been found once there is no rectangle, and the popup stands by its text position as usual.

import type { EditorView, Rect } from '@codemirror/view';

interface Remembered {
  readonly rect: Rect;
  /** Where the text stood on screen when the rectangle was taken. */
  readonly left: number;
  readonly top: number;
}

export function elementAnchor(view: EditorView, findElement: () => Element | null): () => Rect | null {
  let remembered: Remembered | null = null;
  return () => {
    const text = view.contentDOM.getBoundingClientRect();
    const element = findElement();
    if (element !== null && element.isConnected) {
      const box = element.getBoundingClientRect();
      const rect = { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
      remembered = { rect, left: text.left, top: text.top };
      return rect;
    }
    if (remembered === null) return null;
    const dx = text.left - remembered.left;
    const dy = text.top - remembered.top;
    const { rect } = remembered;
    return { left: rect.left + dx, right: rect.right + dx, top: rect.top + dy, bottom: rect.bottom + dy };
  };
}
