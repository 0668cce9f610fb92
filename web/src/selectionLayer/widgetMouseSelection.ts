// Selecting with the mouse into a block widget: a press or a drag over a widget that maps points to
// text (a code card maps a point to a position of its code) selects by that position instead of the
// editor's nearest line edge. Until a widget registers itself, presses keep the editor's own handling.

import { EditorSelection } from '@codemirror/state';
import { EditorView, type MouseSelectionStyle, type ViewUpdate } from '@codemirror/view';
import { anySelectionWidgets, selectionWidgetAt } from './selectionWidgets';

/** The text position for a pointer event: the widget's answer under the point, else the editor's. */
function positionAt(view: EditorView, event: MouseEvent): number | null {
  const target = event.target instanceof Node ? view.root.elementFromPoint?.(event.clientX, event.clientY) ?? event.target : null;
  const found = selectionWidgetAt(target, view.contentDOM);
  const fromWidget = found?.widget.posAtPoint?.(event.clientX, event.clientY) ?? null;
  if (fromWidget !== null) return Math.max(0, Math.min(view.state.doc.length, fromWidget));
  return view.posAtCoords({ x: event.clientX, y: event.clientY }, false);
}

function widgetAwareStyle(view: EditorView, start: MouseEvent): MouseSelectionStyle | null {
  if (start.button !== 0 || start.detail !== 1 || !anySelectionWidgets()) return null;
  let anchor = positionAt(view, start);
  if (anchor === null) return null;
  let startSelection = view.state.selection;
  return {
    update(update: ViewUpdate) {
      if (!update.docChanged) return;
      anchor = update.changes.mapPos(anchor!);
      startSelection = startSelection.map(update.changes);
    },
    get(event, extend, multiple) {
      const head = positionAt(view, event) ?? anchor!;
      const range = EditorSelection.range(extend ? startSelection.main.anchor : anchor!, head);
      return multiple ? startSelection.addRange(range) : EditorSelection.create([range]);
    },
  };
}

export function widgetMouseSelection() {
  return EditorView.mouseSelectionStyle.of(widgetAwareStyle);
}
