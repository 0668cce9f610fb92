// Dragging the editor's selection out as a source of the page: a plain press inside a non-blank
// selection of the focused editor follows the pointer as a source drag ("selection", origin
// "editor"); released without moving, the press places the caret where it was.

import { EditorSelection, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { selectionLabel, startSourceDrag, type DragPayload } from '../chat/api';

/** The editor selection behind the drag under way (or the last one), to move it on a drop in place. */
export interface EditorDragOrigin {
  readonly view: EditorView;
  readonly payload: DragPayload;
  readonly from: number;
  readonly to: number;
}

let origin: EditorDragOrigin | null = null;

/** The editor selection that `payload` was dragged from, when it was. */
export function editorDragOriginOf(payload: DragPayload): EditorDragOrigin | null {
  return origin !== null && origin.payload === payload ? origin : null;
}

export function selectionDragOut(): Extension {
  return EditorView.domEventHandlers({
    mousedown: (event, view) => {
      if (event.button !== 0 || event.detail !== 1 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return false;
      if (!view.hasFocus) return false;
      const target = event.target instanceof Element ? event.target : null;
      if (target === null || !view.contentDOM.contains(target)) return false;
      const main = view.state.selection.main;
      if (main.empty) return false;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
      if (pos === null || pos < main.from || pos >= main.to) return false;
      const text = view.state.sliceDoc(main.from, main.to);
      if (text.trim() === '') return false;
      const payload: DragPayload = { source: { kind: 'selection', text }, label: selectionLabel(text), origin: 'editor' };
      origin = { view, payload, from: main.from, to: main.to };
      startSourceDrag(payload, event.clientX, event.clientY, {
        onClick: () => {
          if (view.dom.isConnected) {
            view.dispatch({ selection: EditorSelection.cursor(Math.min(pos, view.state.doc.length)), userEvent: 'select.pointer' });
            view.focus();
          }
        },
      });
      event.preventDefault();
      return true;
    },
  });
}
