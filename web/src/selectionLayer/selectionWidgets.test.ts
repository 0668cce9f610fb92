// @vitest-environment jsdom
import { EditorState, StateField, type Extension } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { measureEditor, widgetCovers } from './editorGeometry';
import { registerSelectionWidget, type SelectionWidget } from './selectionWidgets';
import { widgetMouseSelection } from './widgetMouseSelection';
import { selectionInWidget } from './suppression';

// A replacing block widget over lines 2 and 3, sized by the editor's height estimate (no layout here).
const TEXT = 'before\ncode one\ncode two\nafter';
const WIDGET_FROM = TEXT.indexOf('code one');
const WIDGET_TO = TEXT.indexOf('\nafter');

class CardWidget extends WidgetType {
  constructor(private readonly selection: SelectionWidget | null) {
    super();
  }
  override get estimatedHeight() {
    return 80;
  }
  // A widget that selects text lets the editor see its presses.
  override ignoreEvent() {
    return false;
  }
  toDOM() {
    const element = document.createElement('div');
    element.textContent = 'card text';
    if (this.selection !== null) registerSelectionWidget(element, this.selection);
    return element;
  }
}

const views: EditorView[] = [];
afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
});

function editorWith(selection: SelectionWidget | null, extensions: Extension[] = []) {
  const card = StateField.define({
    create: () => Decoration.set([Decoration.replace({ widget: new CardWidget(selection), block: true }).range(WIDGET_FROM, WIDGET_TO)]),
    update: (value) => value,
    provide: (field) => EditorView.decorations.from(field),
  });
  const view = new EditorView({ state: EditorState.create({ doc: TEXT, extensions: [card, ...extensions] }), parent: document.body.appendChild(document.createElement('div')) });
  views.push(view);
  return view;
}

describe('block widgets a range covers', () => {
  it('covers a widget the range runs through with one band of its height, and leaves it out otherwise', () => {
    const view = editorWith(null);
    const geometry = measureEditor(view);
    const block = view.lineBlockAt(WIDGET_FROM);
    const through = widgetCovers(view, geometry, 2, TEXT.length - 2);
    expect(through).toHaveLength(1);
    expect(through[0]!.bottom - through[0]!.top).toBe(block.height);
    expect(through[0]!.rects).toEqual([{ left: geometry.textLeft, right: geometry.textRight, top: through[0]!.top, bottom: through[0]!.bottom }]);
    expect(widgetCovers(view, geometry, 0, 5)).toEqual([]);
    expect(widgetCovers(view, geometry, WIDGET_TO + 1, TEXT.length)).toEqual([]);
  });

  it('asks a registered widget for its rectangles when the range ends inside it, with bands above them and the bleed', () => {
    const asked: [number, number][] = [];
    const view = editorWith({
      bleed: 12,
      rectsForRange: (from, to) => {
        asked.push([from, to]);
        return [{ left: 10, top: 30, right: 60, bottom: 40 }];
      },
    });
    const geometry = measureEditor(view);
    const [cover] = widgetCovers(view, geometry, 1, WIDGET_FROM + 4);
    expect(asked).toEqual([[WIDGET_FROM, WIDGET_FROM + 4]]);
    const rect = { left: 10 - geometry.originLeft, top: 30 - geometry.originTop, right: 60 - geometry.originLeft, bottom: 40 - geometry.originTop };
    // The range begins before the widget: a band from its top down to the first rectangle.
    expect(cover?.rects).toEqual([{ left: geometry.textLeft - 12, right: geometry.textRight + 12, top: cover!.top, bottom: rect.top }, rect]);
  });
});

describe('mouse selection into widgets', () => {
  it('anchors a press and follows a drag by the positions the widget gives for the points', () => {
    const view = editorWith({ bleed: 0, posAtPoint: (x) => WIDGET_FROM + x }, [widgetMouseSelection()]);
    const card = view.contentDOM.querySelector(':scope > div:not(.cm-line)')!;
    const at = (type: string, x: number, buttons: number) =>
      card.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, buttons, detail: 1, clientX: x, clientY: 5 }));
    at('mousedown', 2, 1);
    at('mousemove', 6, 1);
    at('mouseup', 6, 0);
    expect(view.state.selection.main).toMatchObject({ anchor: WIDGET_FROM + 2, head: WIDGET_FROM + 6 });
  });
});

describe('the browser selection inside a widget', () => {
  it('counts as in a widget when an end lies in the widget, not when it lies in the text lines', () => {
    const view = editorWith(null);
    const cardText = view.contentDOM.querySelector(':scope > div:not(.cm-line)')!.firstChild!;
    const lineText = view.contentDOM.querySelector('.cm-line')!.firstChild!;
    const selection = document.getSelection()!;
    selection.setBaseAndExtent(lineText, 1, cardText, 4);
    expect(selectionInWidget(view)).toBe(true);
    selection.setBaseAndExtent(lineText, 1, lineText, 4);
    expect(selectionInWidget(view)).toBe(false);
    selection.setBaseAndExtent(cardText, 2, cardText, 2);
    expect(selectionInWidget(view)).toBe(false);
  });
});
