// The revealed spans of a Markdown document: ranges whose markers are shown raw. Text changes map
// them (an emptied span is dropped); "reveal" adds a span, "clear" empties the list. When the caret
// leaves every span, the spans are cleared right after the selection change.

import { EditorState, StateEffect, StateField, type Extension } from '@codemirror/state';
import type { TextRange } from './liveRanges';

export const revealSpan = StateEffect.define<TextRange>();
export const clearRevealedSpans = StateEffect.define<null>();

export const revealedSpansField = StateField.define<readonly TextRange[]>({
  create: () => [],
  update: (spans, tr) => {
    let next = spans;
    if (tr.docChanged && next.length > 0) {
      next = next
        .map((span) => ({ from: tr.changes.mapPos(span.from), to: tr.changes.mapPos(span.to, -1) }))
        .filter((span) => span.to > span.from);
    }
    for (const effect of tr.effects) {
      if (effect.is(clearRevealedSpans)) next = [];
      else if (effect.is(revealSpan)) {
        const { from, to } = effect.value;
        const valid = from >= 0 && to <= tr.state.doc.length && to > from;
        if (valid && !next.some((span) => span.from === from && span.to === to)) next = [...next, { from, to }];
      }
    }
    return next;
  },
});

/** Whether the caret at `pos` lies outside every span (before a start or after an end). */
export function caretOutsideSpans(spans: readonly TextRange[], pos: number): boolean {
  return spans.every((span) => pos < span.from || pos > span.to);
}

/** Clears the spans once the caret has left them (computed without building the new state twice). */
const dropOnLeaving = EditorState.transactionExtender.of((tr) => {
  if (tr.selection === undefined) return null;
  if (tr.effects.some((effect) => effect.is(revealSpan) || effect.is(clearRevealedSpans))) return null;
  const before = tr.startState.field(revealedSpansField, false);
  if (before === undefined || before.length === 0) return null;
  const spans = tr.docChanged
    ? before.map((span) => ({ from: tr.changes.mapPos(span.from), to: tr.changes.mapPos(span.to, -1) })).filter((span) => span.to > span.from)
    : before;
  if (spans.length === 0) return null;
  return caretOutsideSpans(spans, tr.selection.main.head) ? { effects: clearRevealedSpans.of(null) } : null;
});

export function revealedSpans(): Extension {
  return [revealedSpansField, dropOnLeaving];
}
