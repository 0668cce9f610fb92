// While the browser's own selection reaches into a block widget (text selected inside a table or a
// picture caption), the layer's plain outline would draw over the wrong place: the scroll container
// gets "cm-ostrelSelectionSuppressed", which hides plain outlines (loading and error outlines stay)
// and lets the browser's highlight show inside widgets. Otherwise that highlight is transparent there.

import { ViewPlugin, type EditorView } from '@codemirror/view';

export const SUPPRESSED_CLASS = 'cm-ostrelSelectionSuppressed';

function insideWidget(view: EditorView, node: Node | null): boolean {
  if (node === null || !view.contentDOM.contains(node)) return false;
  const element = node instanceof Element ? node : node.parentElement;
  if (element === null || element === view.contentDOM) return false;
  if (element.closest('.cm-line') !== null) return false;
  return element.closest('[contenteditable="plaintext-only"]') === null;
}

/** Whether the document's selection is a range with an end inside a widget of this editor. */
export function selectionInWidget(view: EditorView): boolean {
  const selection = view.dom.ownerDocument.getSelection();
  if (selection === null || selection.isCollapsed) return false;
  return insideWidget(view, selection.anchorNode) || insideWidget(view, selection.focusNode);
}

export function selectionSuppression() {
  return ViewPlugin.fromClass(
    class {
      private readonly onChange = () => {
        this.view.scrollDOM.classList.toggle(SUPPRESSED_CLASS, selectionInWidget(this.view));
      };
      constructor(private readonly view: EditorView) {
        view.dom.ownerDocument.addEventListener('selectionchange', this.onChange);
      }
      destroy() {
        this.view.dom.ownerDocument.removeEventListener('selectionchange', this.onChange);
        this.view.scrollDOM.classList.remove(SUPPRESSED_CLASS);
      }
    },
  );
}
