// The caret never rests on the outer side of a hidden marker: a transaction that only moves the
// selection has each caret corrected to the inner side (a click there lands inside), and an arrow
// key that would leave the caret where it was passes on to one character beyond the marker.

import { EditorSelection, EditorState, type Extension, type Text, type Transaction } from '@codemirror/state';
import { edgeRangesOfLine, type EdgeRange } from './liveRanges';
import { revealedSpansField } from './revealedSpans';

export const SNAP_STEP_LIMIT = 32;

export type EdgesOfLine = (lineNumber: number) => readonly EdgeRange[];

const innerEdge = (range: EdgeRange) => (range.side === 'open' ? range.to : range.from);
const outerEdge = (range: EdgeRange) => (range.side === 'open' ? range.from : range.to);

/** Where a caret at `position` settles, moving in `direction` (-1, 0 or 1). */
export function snapCaret(doc: Text, position: number, direction: number, edgesOfLine: EdgesOfLine): number {
  let pos = position;
  let dir = Math.sign(direction);
  for (let step = 0; step < SNAP_STEP_LIMIT; step += 1) {
    const ranges = edgesOfLine(doc.lineAt(pos).number);
    if (ranges.length === 0) return pos;
    const inside = ranges.find((range) => range.from < pos && pos < range.to);
    if (inside !== undefined) {
      pos = dir > 0 ? inside.to : dir < 0 ? inside.from : innerEdge(inside);
      continue;
    }
    const outer = ranges.find((range) => outerEdge(range) === pos);
    if (outer === undefined) return pos;
    if (dir === 0) return innerEdge(outer);
    const next = pos + dir;
    if (next < 0 || next > doc.length) {
      pos = next < 0 ? 0 : doc.length;
      dir = -dir;
    } else {
      pos = next;
    }
  }
  return pos;
}

/** The edges of each line of `state`, computed once per line. */
export function edgeSource(state: EditorState): EdgesOfLine {
  const revealed = state.field(revealedSpansField, false) ?? [];
  const cache = new Map<number, readonly EdgeRange[]>();
  return (lineNumber) => {
    let edges = cache.get(lineNumber);
    if (edges === undefined) {
      edges = edgeRangesOfLine(state, lineNumber, revealed);
      cache.set(lineNumber, edges);
    }
    return edges;
  };
}

/** The corrected selection of a selection-only transaction, or null when nothing moves. */
export function correctedSelection(tr: Transaction): EditorSelection | null {
  if (tr.docChanged || tr.selection === undefined) return null;
  const state = tr.startState;
  const edges = edgeSource(state);
  const selection = tr.selection;
  const keyMove = tr.isUserEvent('select') && !tr.isUserEvent('select.pointer') && selection.ranges.length === 1;
  const previous = state.selection.main.head;
  let changed = false;
  const ranges = selection.ranges.map((range) => {
    if (!range.empty) return range;
    let target = snapCaret(state.doc, range.head, 0, edges);
    if (keyMove && target === previous && range.head !== previous) {
      target = snapCaret(state.doc, range.head, Math.sign(range.head - previous), edges);
    }
    if (target === range.head) return range;
    changed = true;
    return EditorSelection.cursor(target, target < range.head ? 1 : -1);
  });
  return changed ? EditorSelection.create(ranges, selection.mainIndex) : null;
}

export function caretSnapping(): Extension {
  return EditorState.transactionFilter.of((tr) => {
    const corrected = correctedSelection(tr);
    return corrected === null ? tr : [tr, { selection: corrected, sequential: true }];
  });
}
