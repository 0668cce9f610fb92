// The editor's selection layer: each selection range, and the status range an AI action works on, is
// drawn as outlined shapes with rounded corners instead of the editor's rectangles. Text outlines go
// in a layer below the text; what covers block widgets goes in a layer above them, so a selection
// through a code card still reads as one piece.
//
// Both layers take their markers from one computation per state and drawing key (see `drawingKey`),
// cached per view: a redraw that changes nothing measurable reuses it.

import { StateEffect, type EditorState, type Extension } from '@codemirror/state';
import { EditorView, layer, ViewPlugin, type LayerMarker, type ViewUpdate } from '@codemirror/view';
import { measureEditor, textRects, widgetCovers } from './editorGeometry';
import { CORNER_RADIUS } from '../editor/rectOutline';
import { OutlineMarker, type OutlineVariant } from './outlineMarker';
import { rangeShapes } from './rangeShapes';
import { selectionStatusField, selectionStatusOf } from './selectionStatus';
import { selectionSuppression } from './suppression';
import { selectionTheme } from './selectionTheme';
import { widgetMouseSelection } from './widgetMouseSelection';

/** Redraws the layers without a change of state (a code card scrolled sideways moves its text). */
export const repaintSelectionEffect = StateEffect.define<null>();

interface DrawnRange {
  readonly from: number;
  readonly to: number;
  readonly variant: OutlineVariant;
}

/** The status range first, then every selection range that does not lie inside it. */
export function rangesToDraw(state: EditorState): DrawnRange[] {
  const status = selectionStatusOf(state);
  const ranges: DrawnRange[] = status === null ? [] : [{ from: status.from, to: status.to, variant: status.status }];
  for (const range of state.selection.ranges) {
    if (range.empty) continue;
    if (status !== null && range.from >= status.from && range.to <= status.to) continue;
    ranges.push({ from: range.from, to: range.to, variant: 'selection' });
  }
  return ranges;
}

function drawingKey(view: EditorView): string {
  const { scrollDOM } = view;
  return [
    CORNER_RADIUS,
    view.viewport.from,
    view.viewport.to,
    scrollDOM.scrollTop,
    scrollDOM.scrollLeft,
    scrollDOM.clientWidth,
    scrollDOM.clientHeight,
    view.contentHeight,
    view.textDirection,
    view.scaleX,
    view.scaleY,
  ].join(' ');
}

interface Drawing {
  readonly state: EditorState;
  readonly key: string;
  readonly below: readonly LayerMarker[];
  readonly above: readonly LayerMarker[];
}

const drawings = new WeakMap<EditorView, Drawing>();

function draw(view: EditorView): Drawing {
  const key = drawingKey(view);
  const cached = drawings.get(view);
  if (cached !== undefined && cached.state === view.state && cached.key === key) return cached;
  const below: LayerMarker[] = [];
  const above: LayerMarker[] = [];
  const ranges = rangesToDraw(view.state);
  if (ranges.length > 0) {
    const geometry = measureEditor(view);
    for (const range of ranges) {
      const shapes = rangeShapes(textRects(view, geometry, range.from, range.to), widgetCovers(view, geometry, range.from, range.to), {
        radius: CORNER_RADIUS,
        ...geometry.tolerances,
      });
      if (shapes.text !== null) below.push(new OutlineMarker(shapes.text, range.variant, false));
      if (shapes.widget !== null) above.push(new OutlineMarker(shapes.widget, range.variant, true));
    }
  }
  const drawing = { state: view.state, key, below, above };
  drawings.set(view, drawing);
  return drawing;
}

function needsRedraw(update: ViewUpdate): boolean {
  return (
    update.docChanged ||
    update.selectionSet ||
    update.viewportChanged ||
    update.startState.field(selectionStatusField, false) !== update.state.field(selectionStatusField, false) ||
    update.transactions.some((tr) => tr.effects.some((effect) => effect.is(repaintSelectionEffect)))
  );
}

/** A scroll inside the editor by something other than the editor's scroller repaints, once per frame. */
const innerScrollRepaint = ViewPlugin.fromClass(
  class {
    private frame: number | null = null;
    private readonly onScroll = (event: Event) => {
      if (event.target === this.view.scrollDOM || this.frame !== null) return;
      const state = this.view.state;
      if (selectionStatusOf(state) === null && state.selection.ranges.every((range) => range.empty)) return;
      this.frame = requestAnimationFrame(() => {
        this.frame = null;
        this.view.dispatch({ effects: repaintSelectionEffect.of(null) });
      });
    };
    constructor(private readonly view: EditorView) {
      view.dom.addEventListener('scroll', this.onScroll, true);
    }
    destroy() {
      this.view.dom.removeEventListener('scroll', this.onScroll, true);
      if (this.frame !== null) cancelAnimationFrame(this.frame);
    }
  },
);

/**
 * Measurements of the page can compare against the editor's own selection drawing: with
 * `__ostrelSelectionLayerOff` set on the window before the page starts, only the status range is kept.
 */
function switchedOff(): boolean {
  return (globalThis as { __ostrelSelectionLayerOff?: unknown }).__ostrelSelectionLayerOff === true;
}

export function selectionLayer(): Extension {
  if (switchedOff()) return [selectionStatusField];
  return [
    selectionStatusField,
    layer({ above: false, class: 'cm-ostrelSelectionLayer', update: needsRedraw, markers: (view) => draw(view).below }),
    layer({ above: true, class: 'cm-ostrelSelectionWidgetLayer', update: needsRedraw, markers: (view) => draw(view).above }),
    innerScrollRepaint,
    selectionSuppression(),
    widgetMouseSelection(),
    selectionTheme,
  ];
}
