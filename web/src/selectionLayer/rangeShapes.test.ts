import { EditorSelection, EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import type { Box } from '../editor/rectOutline';
import { rangeShapes, type WidgetCover } from './rangeShapes';
import { rangesToDraw } from './selectionLayer';
import { selectionStatusField, setSelectionStatusEffect } from './selectionStatus';

const r = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
const options = { radius: 3, joinTolerance: 1.5, widgetJoinTolerance: 1.5 };

describe('a range split between text and widgets', () => {
  it('draws a paragraph, a whole code card and the next paragraph as text above, a band and text below, with sharp seams', () => {
    // The editor's rectangles run through the card's height; the card sits from 40 to 140.
    const text = [r(60, 0, 300, 20), r(0, 20, 300, 40), r(0, 40, 300, 140), r(0, 140, 120, 160)];
    const card: WidgetCover = { top: 40, bottom: 140, rects: [r(0, 40, 300, 140)] };
    const shapes = rangeShapes(text, [card], options);
    expect(shapes.widget).toEqual({
      left: 0,
      top: 40,
      width: 300,
      height: 100,
      paths: ['M300 0 L300 100 L0 100 L0 0 Z'],
      seamTop: true,
      seamBottom: true,
    });
    // Above: a stepped shape whose bottom corners, on the seam, stay sharp; below: its top corners.
    expect(shapes.text).toMatchObject({ left: 0, top: 0, width: 300, height: 160, seamTop: false, seamBottom: false });
    expect(shapes.text?.paths).toEqual([
      'M300 3 L300 40 L0 40 L0 23 Q0 20 3 20 L57 20 Q60 20 60 17 L60 3 Q60 0 63 0 L297 0 Q300 0 300 3 Z',
      'M120 140 L120 157 Q120 160 117 160 L3 160 Q0 160 0 157 L0 140 Z',
    ]);
  });

  it('stretches text that stops within the join tolerance of a widget to meet it, and puts no seam where text does not touch', () => {
    const shapes = rangeShapes([r(0, 0, 100, 19)], [{ top: 20, bottom: 60, rects: [r(0, 20, 100, 60)] }], options);
    expect(shapes.text).toMatchObject({ height: 20, seamBottom: true });
    const apart = rangeShapes([r(0, 0, 100, 10)], [{ top: 20, bottom: 60, rects: [r(0, 20, 100, 60)] }], options);
    expect(apart.text).toMatchObject({ height: 10, seamBottom: false });
    expect(apart.widget).toMatchObject({ seamTop: false });
    expect(apart.widget?.paths[0]).toContain('Q');
  });

  it('draws a selection of only text with no widget outline', () => {
    expect(rangeShapes([r(0, 0, 50, 20)], [], options).widget).toBeNull();
  });
});

describe('ranges drawn', () => {
  it('draws the status range first and leaves out selection ranges inside it', () => {
    let state = EditorState.create({
      doc: 'one two three four',
      extensions: [selectionStatusField, EditorState.allowMultipleSelections.of(true)],
      selection: EditorSelection.create([EditorSelection.range(4, 7), EditorSelection.range(14, 18), EditorSelection.cursor(0)]),
    });
    expect(rangesToDraw(state)).toEqual([
      { from: 4, to: 7, variant: 'selection' },
      { from: 14, to: 18, variant: 'selection' },
    ]);
    state = state.update({ effects: setSelectionStatusEffect.of({ from: 4, to: 13, status: 'loading' }) }).state;
    expect(rangesToDraw(state)).toEqual([
      { from: 4, to: 13, variant: 'loading' },
      { from: 14, to: 18, variant: 'selection' },
    ]);
  });
});
