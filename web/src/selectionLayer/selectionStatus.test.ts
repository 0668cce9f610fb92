import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { clearSelectionStatusEffect, selectionStatusField, selectionStatusOf, setSelectionStatusEffect } from './selectionStatus';

const state = (doc = 'alpha beta gamma') => EditorState.create({ doc, extensions: [selectionStatusField] });

describe('selection status range', () => {
  it('is set clamped to the text, ignores an empty range and is cleared', () => {
    let s = state().update({ effects: setSelectionStatusEffect.of({ from: 6, to: 99, status: 'loading' }) }).state;
    expect(selectionStatusOf(s)).toEqual({ from: 6, to: 16, status: 'loading' });
    s = s.update({ effects: setSelectionStatusEffect.of({ from: 3, to: 3, status: 'error' }) }).state;
    expect(selectionStatusOf(s)).toEqual({ from: 6, to: 16, status: 'loading' });
    s = s.update({ effects: setSelectionStatusEffect.of({ from: 6, to: 10, status: 'error' }) }).state;
    expect(selectionStatusOf(s)).toEqual({ from: 6, to: 10, status: 'error' });
    s = s.update({ effects: clearSelectionStatusEffect.of(null) }).state;
    expect(selectionStatusOf(s)).toBeNull();
  });

  it('moves with edits, stays when the caret moves, and is dropped when its text is deleted', () => {
    let s = state().update({ effects: setSelectionStatusEffect.of({ from: 6, to: 10, status: 'loading' }) }).state;
    s = s.update({ changes: { from: 0, insert: 'xx ' } }).state;
    expect(selectionStatusOf(s)).toEqual({ from: 9, to: 13, status: 'loading' });
    // Typing right at either edge stays outside the range.
    s = s.update({ changes: [{ from: 9, insert: '<' }, { from: 13, insert: '>' }] }).state;
    expect(selectionStatusOf(s)).toEqual({ from: 10, to: 14, status: 'loading' });
    s = s.update({ selection: { anchor: 0 } }).state;
    expect(selectionStatusOf(s)).toEqual({ from: 10, to: 14, status: 'loading' });
    s = s.update({ changes: { from: 8, to: 16 } }).state;
    expect(selectionStatusOf(s)).toBeNull();
  });

  it('reads as none in an editor without the layer', () => {
    expect(selectionStatusOf(EditorState.create({ doc: 'x' }))).toBeNull();
  });
});
