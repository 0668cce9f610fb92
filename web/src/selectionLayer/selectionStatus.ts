// The range an AI action is working on, with its status: "loading" while the action runs (the
// selection layer draws it pulsing) and "error" when it failed (drawn as one flash in the error
// colour). It lives in an editor state field so that it moves with the text: edits before it shift
// it, its start maps to the right and its end to the left, and it is dropped when it becomes empty.
// Moving the caret elsewhere leaves it where it is; only `clearSelectionStatus` (or an edit that
// empties it) removes it.
//
// Use: `setSelectionStatus(view, from, to, 'loading')` when a run starts on the selection,
// `setSelectionStatus(view, from, to, 'error')` to flash the failure, `clearSelectionStatus(view)`
// when it is done; `selectionStatusOf(state)` reads it.

import { StateEffect, StateField, type EditorState, type Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';

export type SelectionStatusKind = 'loading' | 'error';

export interface SelectionStatusRange {
  readonly from: number;
  readonly to: number;
  readonly status: SelectionStatusKind;
}

export const setSelectionStatusEffect = StateEffect.define<SelectionStatusRange>();
export const clearSelectionStatusEffect = StateEffect.define<null>();

function mapRange(range: SelectionStatusRange, tr: Transaction): SelectionStatusRange | null {
  if (!tr.docChanged) return range;
  const from = tr.changes.mapPos(range.from, 1);
  const to = tr.changes.mapPos(range.to, -1);
  if (to <= from) return null;
  return from === range.from && to === range.to ? range : { ...range, from, to };
}

function clampRange(range: SelectionStatusRange, length: number): SelectionStatusRange | null {
  const from = Math.max(0, Math.min(length, Math.min(range.from, range.to)));
  const to = Math.max(0, Math.min(length, Math.max(range.from, range.to)));
  return to > from ? { from, to, status: range.status } : null;
}

export const selectionStatusField = StateField.define<SelectionStatusRange | null>({
  create: () => null,
  update: (current, tr) => {
    let next = current === null ? null : mapRange(current, tr);
    for (const effect of tr.effects) {
      if (effect.is(setSelectionStatusEffect)) {
        // An empty range sets nothing and leaves the current status alone.
        const clamped = clampRange(effect.value, tr.state.doc.length);
        if (clamped !== null) next = clamped;
      } else if (effect.is(clearSelectionStatusEffect)) next = null;
    }
    return next;
  },
});

/** The status range of the editor, or null. Null too when the editor was built without the layer. */
export function selectionStatusOf(state: EditorState): SelectionStatusRange | null {
  return state.field(selectionStatusField, false) ?? null;
}

/** Marks `from`..`to` with a status; an empty range (after clamping to the text) is ignored. */
export function setSelectionStatus(view: EditorView, from: number, to: number, status: SelectionStatusKind): void {
  view.dispatch({ effects: setSelectionStatusEffect.of({ from, to, status }) });
}

/** Changes the status of the existing range, keeping where it has moved to; nothing when there is none. */
export function updateSelectionStatus(view: EditorView, status: SelectionStatusKind): void {
  const current = selectionStatusOf(view.state);
  if (current === null || current.status === status) return;
  setSelectionStatus(view, current.from, current.to, status);
}

/** Removes the status range; dispatches only when there is one. */
export function clearSelectionStatus(view: EditorView): void {
  if (selectionStatusOf(view.state) === null) return;
  view.dispatch({ effects: clearSelectionStatusEffect.of(null) });
}
