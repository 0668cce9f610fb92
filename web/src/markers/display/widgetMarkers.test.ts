// @vitest-environment jsdom
import { EditorState, RangeSet } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { widgetMarkerElement } from './widgetMarkers';

// A table-like widget that draws the markers of the text it replaces.
class MarkedWidget extends WidgetType {
  toDOM() {
    const cell = document.createElement('span');
    // What the editor sets on an uneditable widget in a browser (the test DOM does not reflect it).
    cell.setAttribute('contenteditable', 'false');
    const marked = document.createElement('mark');
    marked.setAttribute('data-marker-ids', 'm2 m1');
    marked.textContent = 'cell';
    cell.append(marked);
    return cell;
  }
}

function editor(editable: boolean): EditorView {
  const doc = 'plain text | table cell |';
  const decorations = RangeSet.of([
    Decoration.mark({ attributes: { 'data-marker-ids': 'm3' } }).range(0, 5),
    Decoration.replace({ widget: new MarkedWidget() }).range(11, doc.length),
  ]);
  return new EditorView({
    state: EditorState.create({ doc, extensions: [EditorView.decorations.of(decorations), EditorView.editable.of(editable)] }),
    parent: document.body,
  });
}

describe('the element a widget draws for a marker', () => {
  let view: EditorView;
  afterEach(() => view.destroy());

  it.each([true, false])('is found among the ids of widget elements only (editable %s)', (editable) => {
    view = editor(editable);
    expect(widgetMarkerElement(view, 'm1')?.textContent).toBe('cell');
    expect(widgetMarkerElement(view, 'm2')?.textContent).toBe('cell');
    // The editor's own mark over plain text is placed by its text position.
    expect(widgetMarkerElement(view, 'm3')).toBeNull();
    expect(widgetMarkerElement(view, 'm')).toBeNull();
  });
});
