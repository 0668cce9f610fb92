import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import type { MarkerDisplayRecord } from './displayRecords';
import { recordsField, setRecordsEffect } from './markerFields';

const record = (id: string, from: number, to: number): MarkerDisplayRecord => ({ id, from, to, color: '#3b82f6', semantics: 'annotation', comment: '', accepted: false });

describe('the marker records through edits', () => {
  const start = () => {
    const state = EditorState.create({ doc: 'one two three four', extensions: [recordsField] });
    return state.update({ effects: setRecordsEffect.of([record('a', 0, 3), record('b', 8, 13)]) }).state;
  };

  it('keep the very same list through an edit after them all, and with no records at all', () => {
    const state = start();
    const typed = state.update({ changes: { from: state.doc.length, insert: ' five' } }).state;
    expect(typed.field(recordsField)).toBe(state.field(recordsField));
    const empty = EditorState.create({ doc: 'text', extensions: [recordsField] });
    expect(empty.update({ changes: { from: 4, insert: 's' } }).state.field(recordsField)).toBe(empty.field(recordsField));
  });

  it('move the records after an edit and keep those before it', () => {
    const state = start();
    const typed = state.update({ changes: { from: 4, insert: 'new ' } }).state;
    const [first, second] = typed.field(recordsField);
    expect(first).toBe(state.field(recordsField)[0]);
    expect([second!.from, second!.to, typed.sliceDoc(second!.from, second!.to)]).toEqual([12, 17, 'three']);
  });
});
