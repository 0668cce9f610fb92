import { ChangeSet, Text } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import { createStagedEditsStore } from './stagedEditsStore';
import type { Mutation, ResolvedEdit } from './types';

function newStore() {
  let draw = 0;
  return createStagedEditsStore({ now: () => 1_700_000_000_000, random: () => ((draw += 7) % 36) / 36 });
}

/** A user's edit of `text`, as the editor reports it: the change and the text after it. */
function typeInto(text: string, change: { from: number; to?: number; insert?: string }) {
  const changes = ChangeSet.of(change, text.length);
  return { changes, text: changes.apply(toText(text)).toString() };
}
const toText = (text: string) => Text.of(text.split('\n'));

/** The text after accepted edits are applied, sorted by position, in one change. */
const applyEdits = (text: string, edits: readonly ResolvedEdit[]) =>
  ChangeSet.of([...edits].sort((a, b) => a.from - b.from).map((edit) => ({ from: edit.from, to: edit.to, insert: edit.newText })), text.length).apply(toText(text)).toString();

const THREE: Mutation[] = [
  { type: 'replace', find: 'one', replace: 'ONE' },
  { type: 'replace', find: 'two', replace: 'TWO' },
  { type: 'replace', find: 'three', replace: 'THREE' },
];
const TEXT = 'one, two, three.';

describe('staging', () => {
  it('makes a pending set with ids by position, and nothing for mutations that all miss', () => {
    const store = newStore();
    expect(store.getState().stageEdits('doc', [{ type: 'delete', find: 'absent' }], TEXT)).toBe('');
    expect(store.getState().editSets.size).toBe(0);
    const id = store.getState().stageEdits('doc', THREE, TEXT);
    expect(id).toMatch(/^staged_1700000000000_[0-9a-z]{5}$/);
    const editSet = store.getState().editSets.get(id)!;
    expect(editSet).toMatchObject({ documentId: 'doc', source: 'agent', status: 'pending', mutations: THREE });
    expect(editSet.resolvedEdits.map((edit) => [edit.id, edit.type, edit.from, edit.to])).toEqual([
      [`${id}_edit_0`, 'replace', 0, 3],
      [`${id}_edit_1`, 'replace', 5, 8],
      [`${id}_edit_2`, 'replace', 10, 15],
    ]);
    expect(store.getState().getPendingForDocument('doc')?.id).toBe(id);
    expect(store.getState().hasPendingEdits('other')).toBe(false);
  });

  it('refuses a single edit that is out of order, empty or changes nothing', () => {
    const store = newStore();
    const refused = [
      { from: -1, to: 2, oldText: 'x', newText: 'y' },
      { from: 4, to: 2, oldText: '', newText: 'y' },
      { from: 3, to: 3, oldText: '', newText: '' },
      { from: 0, to: 3, oldText: 'one', newText: 'one' },
    ];
    for (const change of refused) expect(store.getState().stageResolvedEdit('doc', change)).toBe('');
    const id = store.getState().stageResolvedEdit('doc', { from: 5, to: 8, oldText: 'two', newText: '' });
    expect(store.getState().editSets.get(id)).toMatchObject({ source: 'ostrel', mutations: [], resolvedEdits: [{ type: 'delete', from: 5, to: 8 }] });
  });
});

describe('review', () => {
  it('accepting the second of three applies only it; the others stay pending and move with the text', () => {
    const store = newStore();
    const id = store.getState().stageEdits('doc', THREE, TEXT);
    const edit = store.getState().acceptEdit(id, `${id}_edit_1`, TEXT)!;
    expect(edit.status).toBe('accepted');
    const after = applyEdits(TEXT, [edit]);
    expect(after).toBe('one, TWO, three.');
    store.getState().remapEdits('doc', ChangeSet.of({ from: 5, to: 8, insert: 'TWO' }, TEXT.length));
    const typed = typeInto(after, { from: 0, insert: 'Yes: ' });
    store.getState().remapEdits('doc', typed.changes);
    const edits = store.getState().editSets.get(id)!.resolvedEdits;
    expect(edits.map((entry) => entry.status)).toEqual(['pending', 'accepted', 'pending']);
    expect([edits[0]!, edits[2]!].map((entry) => typed.text.slice(entry.from, entry.to))).toEqual(['one', 'three']);
    expect(store.getState().editSets.get(id)!.status).toBe('pending');
    expect(store.getState().acceptEdit(id, `${id}_edit_1`)).toBeUndefined();
  });

  it('tells the handler once: one rejected and the others accepted make a partial set', () => {
    const store = newStore();
    const handler = vi.fn();
    store.getState().setOnReviewComplete(handler);
    const id = store.getState().stageEdits('doc', THREE, TEXT);
    store.getState().rejectEdit(id, `${id}_edit_0`);
    expect(handler).not.toHaveBeenCalled();
    const accepted = store.getState().acceptAll(id);
    expect(accepted.map((edit) => edit.id)).toEqual([`${id}_edit_1`, `${id}_edit_2`]);
    expect(applyEdits(TEXT, accepted)).toBe('one, TWO, THREE.');
    expect(store.getState().editSets.get(id)!.status).toBe('partial');
    expect(handler).toHaveBeenCalledTimes(1);
    const [setId, acceptedEdits, rejectedEdits] = handler.mock.calls[0]!;
    expect([setId, acceptedEdits.length, rejectedEdits.map((edit: ResolvedEdit) => edit.oldText)]).toEqual([id, 2, ['one']]);
    expect(store.getState().acceptAll(id)).toEqual([]);
    expect(store.getState().getPendingForDocument('doc')).toBeUndefined();
  });

  it('set status follows its edits', () => {
    const store = newStore();
    const rejected = store.getState().stageEdits('doc', THREE.slice(0, 2), TEXT);
    for (const edit of store.getState().editSets.get(rejected)!.resolvedEdits) store.getState().rejectEdit(rejected, edit.id);
    const accepted = store.getState().stageEdits('doc', THREE.slice(0, 1), TEXT);
    store.getState().acceptEdit(accepted, `${accepted}_edit_0`);
    expect([store.getState().editSets.get(rejected)!.status, store.getState().editSets.get(accepted)!.status]).toEqual(['rejected', 'accepted']);
  });
});

describe('remapping and stale edits', () => {
  it('keeps each pending edit on its text while the user types around and between them', () => {
    const store = newStore();
    const id = store.getState().stageEdits('doc', [...THREE, { type: 'insert', after: '.', content: '!' }], TEXT);
    let text = TEXT;
    for (const change of [
      { from: 0, insert: 'Start ' },
      { from: 9, insert: 'x' },
      { from: 23, insert: ' tail' },
      { from: 10, to: 11 },
    ]) {
      const typed = typeInto(text, change);
      store.getState().remapEdits('doc', typed.changes);
      text = typed.text;
    }
    const edits = store.getState().editSets.get(id)!.resolvedEdits;
    expect(edits.map((edit) => text.slice(edit.from, edit.to))).toEqual(['one', 'two', 'three', '']);
    expect([text, text.slice(edits[3]!.from)]).toEqual(['Start onex two, three. tail', ' tail']);
  });

  it('an accept after the user typed inside the edit leaves the edit pending and the typing intact', () => {
    const store = newStore();
    const id = store.getState().stageEdits('doc', [{ type: 'replace', find: 'two', replace: 'TWO' }], TEXT);
    const typed = typeInto(TEXT, { from: 6, insert: 'w' });
    store.getState().remapEdits('doc', typed.changes);
    expect(store.getState().acceptEdit(id, `${id}_edit_0`, typed.text)).toBeUndefined();
    expect(store.getState().acceptAll(id, typed.text)).toEqual([]);
    expect(store.getState().editSets.get(id)!.resolvedEdits[0]).toMatchObject({ status: 'pending', from: 5, to: 9 });
    store.getState().rejectEdit(id, `${id}_edit_0`);
    expect(store.getState().editSets.get(id)!.status).toBe('rejected');
  });

  it('text typed right at the ends of an edit stays outside it and survives the accept', () => {
    const store = newStore();
    const id = store.getState().stageEdits('doc', [{ type: 'replace', find: 'two', replace: 'TWO' }], TEXT);
    let typed = typeInto(TEXT, { from: 5, insert: '<' });
    store.getState().remapEdits('doc', typed.changes);
    typed = typeInto(typed.text, { from: 9, insert: '>' });
    store.getState().remapEdits('doc', typed.changes);
    const edit = store.getState().acceptEdit(id, `${id}_edit_0`, typed.text)!;
    expect(applyEdits(typed.text, [edit])).toBe('one, <TWO>, three.');
  });

  it('finds the pending edit overlapping a range', () => {
    const store = newStore();
    const id = store.getState().stageEdits('doc', [{ type: 'replace', find: 'two', replace: '2' }, { type: 'insert', after: 'three', content: '!' }], TEXT);
    const overlap = (from: number, to: number) => store.getState().getOverlappingPendingEdit('doc', from, to)?.id ?? null;
    expect([overlap(0, 5), overlap(7, 12), overlap(8, 10), overlap(14, 16), overlap(15, 16)]).toEqual([null, `${id}_edit_0`, null, `${id}_edit_1`, null]);
  });
});

describe('deferral and documents', () => {
  it('stages the newest deferral when the document is shown, once', () => {
    const store = newStore();
    store.getState().deferMutations('doc', [{ type: 'append', content: 'old' }]);
    store.getState().deferMutations('doc', [{ type: 'replace', find: 'two', replace: '2' }], 'ostrel');
    const id = store.getState().resolveDeferredMutations('doc', TEXT);
    expect(store.getState().editSets.get(id)).toMatchObject({ source: 'ostrel', resolvedEdits: [{ oldText: 'two', newText: '2' }] });
    expect(store.getState().resolveDeferredMutations('doc', TEXT)).toBe('');
    expect(store.getState().shouldAutoAccept('doc', ' \n ')).toBe(true);
    expect(store.getState().shouldAutoAccept('doc', TEXT)).toBe(false);
    expect(store.getState().shouldAutoAccept('doc', undefined)).toBe(false);
  });

  it('re-keys sets and the deferred entry; one already under the new id wins', () => {
    const store = newStore();
    const id = store.getState().stageEdits('draft', THREE, TEXT);
    store.getState().deferMutations('draft', [{ type: 'append', content: 'draft' }]);
    store.getState().deferMutations('file', [{ type: 'append', content: 'file' }]);
    store.getState().rekeyDocument('draft', 'file');
    expect(store.getState().editSets.get(id)!.documentId).toBe('file');
    expect(store.getState().getPendingForDocument('file')?.id).toBe(id);
    expect(Object.keys(store.getState().deferredMutations)).toEqual(['file']);
    expect(store.getState().deferredMutations.file!.mutations).toEqual([{ type: 'append', content: 'file' }]);
  });
});
