// Measuring a selected range in the editor, in the layers' coordinates (the scroll container's corner,
// moved by its scroll offsets, as the editor's own layers use): the text rectangles the editor would
// draw, clipped to the text column, and the block widgets in the viewport that the range covers.

import { EditorSelection } from '@codemirror/state';
import { BlockType, Direction, RectangleMarker, type BlockInfo, type EditorView } from '@codemirror/view';
import { JOIN_TOLERANCE, MIN_RECT_WIDTH, type Box } from '../editor/rectOutline';
import type { RangeShapeOptions, WidgetCover } from './rangeShapes';
import { selectionWidgetAt } from './selectionWidgets';

const PROBE_CLASS = 'cm-ostrelSelection-probe';

export interface EditorGeometry {
  /** Client position of the layers' origin. */
  readonly originLeft: number;
  readonly originTop: number;
  readonly textLeft: number;
  readonly textRight: number;
  /** The document's top (below the content's top padding), in layer coordinates. */
  readonly documentTop: number;
  readonly tolerances: Omit<RangeShapeOptions, 'radius'>;
}

const px = (value: string | undefined) => {
  const parsed = Number.parseFloat(value ?? '');
  return Number.isFinite(parsed) ? parsed : 0;
};

export function measureEditor(view: EditorView): EditorGeometry {
  const scroller = view.scrollDOM;
  const scrollerRect = scroller.getBoundingClientRect();
  const ltr = view.textDirection === Direction.LTR;
  const originLeft = (ltr ? scrollerRect.left : scrollerRect.right - scroller.clientWidth * view.scaleX) - scroller.scrollLeft * view.scaleX;
  const originTop = scrollerRect.top - scroller.scrollTop * view.scaleY;
  const content = view.contentDOM;
  const contentRect = content.getBoundingClientRect();
  const contentStyle = getComputedStyle(content);
  const line = content.querySelector('.cm-line');
  const lineStyle = line === null ? null : getComputedStyle(line);
  const joinTolerance = JOIN_TOLERANCE + px(lineStyle?.paddingTop) + px(lineStyle?.paddingBottom);
  return {
    originLeft,
    originTop,
    textLeft: contentRect.left + px(contentStyle.paddingLeft) - originLeft,
    textRight: contentRect.right - px(contentStyle.paddingRight) - originLeft,
    documentTop: view.documentTop - originTop,
    tolerances: { joinTolerance, widgetJoinTolerance: joinTolerance + px(contentStyle.paddingTop) },
  };
}

/** The editor's rectangles for the range, clipped to the text column. */
export function textRects(view: EditorView, geometry: EditorGeometry, from: number, to: number): Box[] {
  const boxes: Box[] = [];
  for (const marker of RectangleMarker.forRange(view, PROBE_CLASS, EditorSelection.range(from, to))) {
    const left = Math.max(marker.left, geometry.textLeft);
    const right = Math.min(marker.left + (marker.width ?? 0), geometry.textRight);
    if (right - left >= MIN_RECT_WIDTH) boxes.push({ left, top: marker.top, right, bottom: marker.top + marker.height });
  }
  return boxes;
}

function widgetBlocks(view: EditorView): BlockInfo[] {
  const blocks: BlockInfo[] = [];
  const visit = (block: BlockInfo) => {
    if (Array.isArray(block.type)) for (const inner of block.type as readonly BlockInfo[]) visit(inner);
    else if (block.type !== BlockType.Text) blocks.push(block);
  };
  for (const block of view.viewportLineBlocks) visit(block);
  return blocks;
}

/** Whether the range covers the widget: a widget at one position lies after its line end or before its line start. */
function covers(block: BlockInfo, from: number, to: number): boolean {
  if (block.from < block.to) return from < block.to && to > block.from;
  const at = block.from;
  return block.type === BlockType.WidgetBefore ? from < at && to >= at : from <= at && to > at;
}

/** The element of a widget block, found by position among the content's own children. */
function widgetElement(view: EditorView, block: BlockInfo): Element | null {
  for (const child of Array.from(view.contentDOM.children)) {
    if (child.classList.contains('cm-line')) continue;
    try {
      if (view.posAtDOM(child) === block.from) return child;
    } catch {
      // An element the editor does not know of (a layer, a drop cursor): not a widget.
    }
  }
  return null;
}

/** The block widgets in the viewport that the range covers, with what to draw over each. */
export function widgetCovers(view: EditorView, geometry: EditorGeometry, from: number, to: number): WidgetCover[] {
  const covers_: WidgetCover[] = [];
  for (const block of widgetBlocks(view)) {
    if (!covers(block, from, to)) continue;
    const top = geometry.documentTop + block.top;
    const bottom = geometry.documentTop + block.bottom;
    const element = widgetElement(view, block);
    const found = element === null ? null : selectionWidgetAt(element, view.contentDOM);
    const bleed = found?.widget.bleed ?? 0;
    const band = (bandTop: number, bandBottom: number): Box => ({
      left: geometry.textLeft - bleed,
      right: geometry.textRight + bleed,
      top: bandTop,
      bottom: bandBottom,
    });
    const inside = (from > block.from && from < block.to) || (to > block.from && to < block.to);
    const rectsForRange = found?.widget.rectsForRange;
    const rects =
      inside && rectsForRange !== undefined
        ? rectsForRange(Math.max(from, block.from), Math.min(to, block.to)).map((rect) => ({
            left: rect.left - geometry.originLeft,
            right: rect.right - geometry.originLeft,
            top: rect.top - geometry.originTop,
            bottom: rect.bottom - geometry.originTop,
          }))
        : [];
    if (rects.length === 0) {
      covers_.push({ top, bottom, rects: [band(top, bottom)] });
      continue;
    }
    const first = Math.min(...rects.map((rect) => rect.top));
    const last = Math.max(...rects.map((rect) => rect.bottom));
    const pieces = [...rects];
    if (from <= block.from && first > top) pieces.unshift(band(top, first));
    if (to >= block.to && last < bottom) pieces.push(band(last, bottom));
    covers_.push({ top, bottom, rects: pieces });
  }
  return covers_;
}
