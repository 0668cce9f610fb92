// How one selected range is split between the two layers: text rectangles are drawn below the text,
// the rectangles over block widgets above them. Where a text outline meets a widget's band, the edge
// is a seam: both outlines keep sharp corners there so they read as one continuous selection.
//
// Pure geometry on measured boxes (see editorGeometry.ts for the measuring).

import { outlineOf, SEAM_TOLERANCE, type Box, type Outline } from '../editor/rectOutline';

/** A block widget the range covers: where it sits vertically, and what to draw over it. */
export interface WidgetCover {
  readonly top: number;
  readonly bottom: number;
  readonly rects: readonly Box[];
}

export interface RangeShapes {
  /** Drawn below the text. */
  readonly text: Outline | null;
  /** Drawn above the widgets. */
  readonly widget: Outline | null;
}

export interface RangeShapeOptions {
  readonly radius: number;
  readonly joinTolerance: number;
  /** The join tolerance of the rows over widgets. */
  readonly widgetJoinTolerance: number;
}

/** The parts of a box outside the vertical span top..bottom. */
function outsideSpan(box: Box, top: number, bottom: number): Box[] {
  if (box.bottom <= top || box.top >= bottom) return [box];
  const parts: Box[] = [];
  if (box.top < top) parts.push({ ...box, bottom: top });
  if (box.bottom > bottom) parts.push({ ...box, top: bottom });
  return parts;
}

const overlapsHorizontally = (a: Box, b: Box) => a.left < b.right && a.right > b.left;

export function rangeShapes(textRects: readonly Box[], widgets: readonly WidgetCover[], options: RangeShapeOptions): RangeShapes {
  let text = [...textRects];
  for (const widget of widgets) text = text.flatMap((box) => outsideSpan(box, widget.top, widget.bottom));
  // Text that stops just short of a widget (the line's own padding) is stretched to meet it.
  text = text.map((box) => {
    let { top, bottom } = box;
    for (const widget of widgets) {
      if (widget.top - bottom >= 0 && widget.top - bottom <= options.joinTolerance) bottom = widget.top;
      if (top - widget.bottom >= 0 && top - widget.bottom <= options.joinTolerance) top = widget.bottom;
    }
    return top === box.top && bottom === box.bottom ? box : { ...box, top, bottom };
  });

  const widgetRects = widgets.flatMap((widget) => widget.rects);
  const seams: number[] = [];
  for (const widget of widgets) {
    const across = (box: Box) => widget.rects.some((rect) => overlapsHorizontally(rect, box));
    if (text.some((box) => Math.abs(box.bottom - widget.top) <= SEAM_TOLERANCE && across(box))) seams.push(widget.top);
    if (text.some((box) => Math.abs(box.top - widget.bottom) <= SEAM_TOLERANCE && across(box))) seams.push(widget.bottom);
  }
  return {
    text: outlineOf(text, { radius: options.radius, joinTolerance: options.joinTolerance, seams }),
    widget: outlineOf(widgetRects, {
      radius: options.radius,
      joinTolerance: widgetRects.length > 0 ? options.widgetJoinTolerance : options.joinTolerance,
      seams,
    }),
  };
}
