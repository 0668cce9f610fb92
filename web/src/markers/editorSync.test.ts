import { ChangeSet } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import { createMarkerSync } from './editorSync';
import { createMarkersStore } from './markersStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn() }) }));

describe('the editor and the markers', () => {
  it('moves ranges on edits and resolves again only when set content differs or a range is missing', () => {
    const store = createMarkersStore({ storage: null, target: null });
    const sync = createMarkerSync(store);
    const text = 'alpha beta gamma';
    store.getState().addMarkers(['alpha', 'beta', 'gamma'].map((word) => ({ id: word, documentId: 'doc', source: { type: 'user' }, semantics: 'annotation', target: { type: 'pattern', text: word }, color: 'c', comment: '' })), text);
    const refresh = vi.spyOn(store.getState(), 'refreshResolved');

    const typed = ChangeSet.of([{ from: 0, insert: '> ' }], text.length);
    const typedText = `> ${text}`;
    sync.afterEdit('doc', typed, typedText);
    expect(store.getState().getMarkersForDocument('doc').map((marker) => marker.resolvedRange?.from)).toEqual([2, 8, 13]);
    sync.contentSet('doc', typedText);
    expect(refresh).not.toHaveBeenCalled();

    // A replacement of the whole text is refused, so the next load resolves again.
    const replaced = ChangeSet.of([{ from: 0, to: typedText.length, insert: 'gamma beta alpha' }], typedText.length);
    sync.afterEdit('doc', replaced, 'gamma beta alpha');
    sync.contentSet('doc', 'gamma beta alpha');
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(store.getState().getMarkersForDocument('doc').map((marker) => marker.resolvedRange?.from)).toEqual([11, 6, 0]);
    sync.contentSet(null, 'x');
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});
