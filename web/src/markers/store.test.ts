import { ChangeSet, Text } from '@codemirror/state';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDebouncedWriter } from './debouncedWriter';
import { createMarkersStore, EMPTY_VIEW, type MapPos } from './markersStore';
import { MARKERS_STORAGE_KEY } from './persistence';
import { createPlaybookUiStore } from './playbookUiStore';
import type { Marker, MarkerInput } from './types';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

function memoryStorage(initial: Record<string, string> = {}) {
  const map = new Map(Object.entries(initial));
  return {
    map,
    refuse: false,
    writes: 0,
    getItem(key: string) {
      return map.get(key) ?? null;
    },
    setItem(key: string, value: string) {
      this.writes += 1;
      if (this.refuse) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      map.set(key, value);
    },
    removeItem(key: string) {
      map.delete(key);
    },
  };
}

const user = (id: string, text: string, documentId = 'doc'): MarkerInput => ({
  id,
  documentId,
  source: { type: 'user' },
  semantics: 'annotation',
  target: { type: 'pattern', text },
  color: '#3b82f6',
  comment: '',
});

const assessment = (id: string, status: 'green' | 'yellow' | 'red', text: string, messageId = 'm1'): MarkerInput => ({
  id,
  documentId: 'doc',
  source: { type: 'agent', messageId },
  semantics: 'assessment',
  target: { type: 'pattern', text },
  color: '',
  status,
  comment: '',
});

function newStore(storage = memoryStorage()) {
  return { store: createMarkersStore({ storage, target: null, now: () => new Date(1_000) }), storage };
}

/** The position mapping of a CodeMirror change, as the editor passes it. */
function edit(text: string, changes: { from: number; to?: number; insert?: string }[]): { mapPos: MapPos; newText: string; first: number } {
  const set = ChangeSet.of(changes, text.length);
  return { mapPos: (pos, assoc) => set.mapPos(pos, assoc), newText: set.apply(Text.of(text.split('\n'))).toString(), first: Math.min(...changes.map((change) => change.from)) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(toast.error).mockClear();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the markers store', () => {
  const text = 'Alpha beta gamma. Beta again, delta.';

  it('adds, resolves, replaces by id and keeps views by identity', () => {
    const { store } = newStore();
    const before = store.getState().getView('doc');
    expect(before).toBe(EMPTY_VIEW);
    store.getState().addMarkers([user('u1', 'beta'), assessment('a1', 'red', 'gama'), assessment('a2', 'green', 'nowhere at all')], text);
    const view = store.getState().getView('doc');
    expect(view.all.map((marker) => [marker.id, marker.resolvedRange])).toEqual([
      ['u1', { from: 6, to: 10 }],
      ['a1', { from: 11, to: 15 }],
      ['a2', undefined],
    ]);
    expect(view.annotations.map((marker) => marker.id)).toEqual(['u1']);
    expect(store.getState().summaries.doc).toMatchObject({ overall: 'red', counts: { green: 1, yellow: 0, red: 1 } });
    store.getState().addMarkers([{ ...user('u1', 'Beta'), comment: 'changed' }]);
    expect(store.getState().getView('doc')).not.toBe(view);
    expect(store.getState().getView('doc').all[0]).toMatchObject({ id: 'u1', comment: 'changed', resolvedRange: { from: 6, to: 10 } });
    expect(store.getState().getView('other')).toBe(EMPTY_VIEW);
  });

  it('reactivation does not search approximately, and an id is made when missing', () => {
    const { store } = newStore();
    const { id: _id, ...withoutId } = assessment('x', 'yellow', 'gama');
    store.getState().reactivateMarkers([withoutId], text);
    const [marker] = store.getState().getMarkersForDocument('doc');
    expect(marker?.id).toMatch(/^marker_1000_[0-9a-z]{6}$/);
    expect(marker?.resolvedRange).toBeUndefined();
  });

  it.each<[string, (store: ReturnType<typeof newStore>['store']) => void, string[]]>([
    ['removeMarkers', (store) => store.getState().removeMarkers(['a1', 'missing']), ['u1', 'a2', 'b1', 'ind']],
    ['clearBySource for a message', (store) => store.getState().clearBySource('doc', { type: 'agent', messageId: 'm1' }), ['u1', 'b1']],
    ['clearBySource for the user', (store) => store.getState().clearBySource('doc', { type: 'user' }), ['a1', 'a2', 'b1', 'ind']],
    ['clearBySemantics', (store) => store.getState().clearBySemantics('doc', 'assessment'), ['u1']],
    ['clearForAgent keeps playbook findings', (store) => store.getState().clearForAgent('doc', null), ['b1']],
    ['clearForAgent of annotations', (store) => store.getState().clearForAgent('doc', 'annotation'), ['a1', 'a2', 'b1', 'ind']],
  ])('%s', (_name, change, expected) => {
    const { store } = newStore();
    store.getState().addMarkers(
      [
        user('u1', 'beta'),
        assessment('a1', 'red', 'alpha'),
        assessment('a2', 'yellow', 'delta'),
        { ...assessment('b1', 'red', 'gamma', 'm2'), position: { id: 'p', title: 'P', verdict: 'deviation', priority: 'high' } },
        assessment('ind', 'red', ''),
      ],
      text,
    );
    change(store);
    expect(store.getState().getMarkersForDocument('doc').map((marker) => marker.id)).toEqual(expected);
  });

  it('counts document targets but not the overall indicator, and drops an empty summary', () => {
    const { store } = newStore();
    store.getState().addMarkers([assessment('ind', 'red', ''), { ...assessment('mc', 'yellow', ''), target: { type: 'document', label: 'Term' } }], text);
    expect(store.getState().summaries.doc).toMatchObject({ overall: 'yellow', counts: { green: 0, yellow: 1, red: 0 }, timestamp: '1970-01-01T00:00:01.000Z' });
    expect(store.getState().getMarkersForDocument('doc').every((marker) => marker.resolvedRange === undefined)).toBe(true);
    store.getState().removeMarkers(['mc']);
    expect(store.getState().summaries.doc).toBeUndefined();
  });

  it('changes a comment only when it differs', () => {
    const { store } = newStore();
    store.getState().addMarkers([user('u1', 'beta')], text);
    const view = store.getState().getView('doc');
    store.getState().updateMarkerComment('u1', '');
    expect(store.getState().getView('doc')).toBe(view);
    store.getState().updateMarkerComment('u1', 'note');
    expect(store.getState().getView('doc').all[0]?.comment).toBe('note');
  });

  it('refreshes ranges without approximation and replaces the view only when one changed', () => {
    const { store } = newStore();
    store.getState().addMarkers([user('u1', 'beta'), user('u2', 'gama')], text);
    expect(store.getState().getView('doc').all[1]?.resolvedRange).toEqual({ from: 11, to: 15 });
    const view = store.getState().getView('doc');
    store.getState().refreshResolved('doc', text.replace('gamma', 'gamma'));
    expect(store.getState().getView('doc').all[1]?.resolvedRange).toBeUndefined();
    const cleared = store.getState().getView('doc');
    expect(cleared).not.toBe(view);
    store.getState().refreshResolved('doc', text);
    expect(store.getState().getView('doc')).toBe(cleared);
    store.getState().refreshResolved('doc', `XX${text}`);
    expect(store.getState().getView('doc').all[0]?.resolvedRange).toEqual({ from: 8, to: 12 });
  });

  it('keeps the summary object on a refresh that changes no count', () => {
    const { store } = newStore();
    store.getState().addMarkers([assessment('a1', 'red', 'alpha')], text);
    const summary = store.getState().summaries.doc;
    store.getState().refreshResolved('doc', `new ${text}`);
    expect(store.getState().summaries.doc).toBe(summary);
  });

  it('rekeys markers and summary, and does nothing for the same id', () => {
    const { store } = newStore();
    store.getState().addMarkers([assessment('a1', 'red', 'alpha')], text);
    const view = store.getState().getView('doc');
    store.getState().rekey('doc', 'doc');
    expect(store.getState().getView('doc')).toBe(view);
    store.getState().rekey('doc', 'file-7');
    expect(store.getState().getView('doc')).toBe(EMPTY_VIEW);
    expect(store.getState().getMarkersForDocument('file-7').map((marker) => [marker.id, marker.documentId])).toEqual([['a1', 'file-7']]);
    expect(store.getState().summaries['file-7']).toMatchObject({ overall: 'red' });
    expect(store.getState().summaries.doc).toBeUndefined();
    expect(console.info).toHaveBeenCalledWith('[markersStore] rekey: migrated 1 marker(s) doc → file-7');
  });
});

describe('keeping ranges in step with edits', () => {
  const text = 'one two three four five';

  function withMarkers(ids: [string, string][]) {
    const { store } = newStore();
    store.getState().addMarkers(ids.map(([id, quote]) => user(id, quote)), text);
    return store;
  }

  it.each([
    ['typing inside grows it', [{ from: 5, insert: 'X' }], { from: 4, to: 8 }, { text: 'tXwo', occurrence: 1 }],
    ['typing just before its start does not', [{ from: 4, insert: 'X' }], { from: 5, to: 8 }, { text: 'two', occurrence: 1 }],
    ['typing just after its end leaves it as it was', [{ from: 7, insert: 'X' }], { from: 4, to: 7 }, { text: 'two' }],
    ['deleting before moves it', [{ from: 0, to: 4 }], { from: 0, to: 3 }, { text: 'two', occurrence: 1 }],
  ])('%s', (_name, changes, range, target) => {
    const store = withMarkers([['t', 'two']]);
    const change = edit(text, changes);
    expect(store.getState().mapThroughChanges('doc', change.mapPos, change.newText, change.first)).toBe(true);
    const [marker] = store.getState().getMarkersForDocument('doc');
    expect(marker?.resolvedRange).toEqual(range);
    expect(marker?.target).toEqual({ type: 'pattern', ...target });
  });

  it('rewrites the occurrence from the new text', () => {
    const store = withMarkers([['f', 'five']]);
    const change = edit(text, [{ from: 0, insert: 'five ' }]);
    store.getState().mapThroughChanges('doc', change.mapPos, change.newText, change.first);
    expect(store.getState().getMarkersForDocument('doc')[0]?.target).toEqual({ type: 'pattern', text: 'five', occurrence: 2 });
  });

  it('leaves markers before the change untouched and the view unchanged', () => {
    const store = withMarkers([['o', 'one']]);
    const view = store.getState().getView('doc');
    const change = edit(text, [{ from: text.length, insert: '!' }]);
    expect(store.getState().mapThroughChanges('doc', change.mapPos, change.newText, change.first)).toBe(true);
    expect(store.getState().getView('doc')).toBe(view);
  });

  it('drops both markers when the text under 2 of 2 is deleted', () => {
    const store = withMarkers([['o', 'one'], ['t', 'two']]);
    const change = edit(text, [{ from: 0, to: 8 }]);
    expect(store.getState().mapThroughChanges('doc', change.mapPos, change.newText, change.first)).toBe(true);
    expect(store.getState().getView('doc')).toBe(EMPTY_VIEW);
  });

  it('refuses when the text is replaced as a whole, until a refresh re-resolves', () => {
    const words = text.split(' ');
    const store = withMarkers(words.map((word) => [word, word]));
    const view = store.getState().getView('doc');
    const change = edit(text, [{ from: 0, to: text.length, insert: text.toUpperCase() }]);
    expect(store.getState().mapThroughChanges('doc', change.mapPos, change.newText, change.first)).toBe(false);
    expect(store.getState().getView('doc')).toBe(view);
    store.getState().refreshResolved('doc', change.newText);
    expect(store.getState().getMarkersForDocument('doc').map((marker) => marker.resolvedRange?.from)).toEqual([0, 4, 8, 14, 19]);
  });

  it('drops a minority without refusing', () => {
    const store = withMarkers(text.split(' ').map((word) => [word, word]));
    const change = edit(text, [{ from: 0, to: 3 }]);
    expect(store.getState().mapThroughChanges('doc', change.mapPos, change.newText, change.first)).toBe(true);
    expect(store.getState().getMarkersForDocument('doc').map((marker) => marker.id)).toEqual(['two', 'three', 'four', 'five']);
  });
});

describe('stored markers', () => {
  const stored = (version: number, markers: Record<string, unknown>) => JSON.stringify({ state: { markers }, version });
  const agent = (messageId: string, extra: Record<string, unknown> = {}) => ({
    documentId: 'doc',
    source: { type: 'agent', messageId, ...extra },
    semantics: 'assessment',
    target: { type: 'pattern', text: 'alpha' },
    color: 'c',
    status: 'red',
    comment: '',
  });

  it('writes only user and standalone markers, without ranges, 500 ms after the last change', () => {
    const { store, storage } = newStore();
    store.getState().addMarkers([user('u1', 'alpha'), assessment('m1_a', 'red', 'alpha'), { ...assessment('tool1', 'red', 'alpha'), source: { type: 'agent', messageId: 'm1', standalone: true } }], 'alpha');
    vi.advanceTimersByTime(499);
    expect(storage.map.has(MARKERS_STORAGE_KEY)).toBe(false);
    vi.advanceTimersByTime(1);
    const value = JSON.parse(storage.map.get(MARKERS_STORAGE_KEY) as string) as { version: number; state: { markers: Record<string, Marker> } };
    expect(value.version).toBe(1);
    expect(Object.keys(value.state.markers)).toEqual(['u1', 'tool1']);
    expect(value.state.markers.u1?.resolvedRange).toBeUndefined();
  });

  it('migrates version 0: derived agent markers go, others become standalone, ranges are dropped', () => {
    const storage = memoryStorage({
      [MARKERS_STORAGE_KEY]: stored(0, {
        m1_assessment_0: agent('m1'),
        ind_m1: agent('m1'),
        tool_9: agent('m1'),
        u1: { ...user('u1', 'alpha'), resolvedRange: { from: 0, to: 5 } },
        broken: { documentId: 'doc' },
      }),
    });
    const { store } = newStore(storage);
    const markers = store.getState().getMarkersForDocument('doc');
    expect(markers.map((marker) => [marker.id, marker.source, marker.resolvedRange])).toEqual([
      ['tool_9', { type: 'agent', messageId: 'm1', standalone: true }, undefined],
      ['u1', { type: 'user' }, undefined],
    ]);
    expect(store.getState().summaries).toEqual({});
  });

  it.each([
    ['version 1 drops derived markers', stored(1, { m1_x: agent('m1'), t: agent('m1', { standalone: true }) }), ['t']],
    ['an unknown version', stored(5, { t: agent('m1', { standalone: true }) }), []],
    ['unreadable text', '{', []],
  ])('loading: %s', (_name, raw, ids) => {
    const { store } = newStore(memoryStorage({ [MARKERS_STORAGE_KEY]: raw }));
    expect(store.getState().getMarkersForDocument('doc').map((marker) => marker.id)).toEqual(ids);
  });

  it('a refused write keeps the markers, tells the user once, and the next change writes again', () => {
    const { store, storage } = newStore();
    storage.refuse = true;
    store.getState().addMarkers([user('u1', 'alpha')], 'alpha');
    vi.advanceTimersByTime(500);
    store.getState().addMarkers([user('u2', 'alpha')], 'alpha');
    vi.advanceTimersByTime(500);
    expect(storage.writes).toBe(2);
    expect(toast.error).toHaveBeenCalledTimes(1);
    expect(store.getState().getMarkersForDocument('doc')).toHaveLength(2);
    storage.refuse = false;
    store.getState().addMarkers([user('u3', 'alpha')], 'alpha');
    vi.advanceTimersByTime(500);
    expect(Object.keys((JSON.parse(storage.map.get(MARKERS_STORAGE_KEY) as string) as { state: { markers: object } }).state.markers)).toEqual(['u1', 'u2', 'u3']);
  });

  it('a change of ranges alone writes nothing', () => {
    const { store, storage } = newStore();
    store.getState().addMarkers([assessment('m1_a', 'red', 'alpha'), user('u1', 'alpha')], 'alpha');
    vi.advanceTimersByTime(3000);
    expect(storage.writes).toBe(1);
    store.getState().refreshResolved('doc', 'x alpha');
    store.getState().refreshResolved('doc', 'no match');
    vi.advanceTimersByTime(3000);
    expect(storage.writes).toBe(1);
    store.getState().updateMarkerComment('u1', 'note');
    vi.advanceTimersByTime(500);
    expect(storage.writes).toBe(2);
  });
});

describe('the debounced writer', () => {
  it('writes a burst once, 500 ms after the last change', () => {
    const storage = memoryStorage();
    const writer = createDebouncedWriter({ storage, target: null });
    for (let index = 0; index < 10; index += 1) {
      writer.setItem('k', String(index));
      vi.advanceTimersByTime(90);
    }
    expect(storage.writes).toBe(0);
    expect(writer.getItem('k')).toBe('9');
    vi.advanceTimersByTime(410);
    expect([storage.writes, storage.map.get('k')]).toEqual([1, '9']);
  });

  it('writes at most 2 s after the first unwritten change under steady changes', () => {
    const storage = memoryStorage();
    const writeTimes: number[] = [];
    const writer = createDebouncedWriter({ storage, target: null, onWritten: () => writeTimes.push(Date.now()) });
    const start = Date.now();
    for (let time = 0; time < 5000; time += 400) {
      writer.setItem('k', String(time));
      vi.advanceTimersByTime(400);
    }
    expect(writeTimes.map((time) => time - start)).toEqual([2000, 4000]);
  });

  it('flushes on leaving the page and forgets a removed key', () => {
    const storage = memoryStorage({ k: 'old' });
    const target = new EventTarget();
    const writer = createDebouncedWriter({ storage, target: target as never });
    writer.setItem('k', 'new');
    target.dispatchEvent(new Event('pagehide'));
    expect(storage.map.get('k')).toBe('new');
    writer.setItem('k', 'newer');
    target.dispatchEvent(new Event('beforeunload'));
    expect(storage.map.get('k')).toBe('newer');
    writer.setItem('k', 'pending');
    writer.removeItem('k');
    vi.advanceTimersByTime(3000);
    expect([storage.map.has('k'), writer.getItem('k')]).toEqual([false, null]);
  });
});

describe('the playbook memory', () => {
  it('remembers per document, falls back to the last path, and forgets the oldest beyond 200', () => {
    let clock = 0;
    const storage = memoryStorage();
    const store = createPlaybookUiStore(storage, () => (clock += 1));
    expect([store.getState().lastPlaybookFor('x'), store.getState().showFallbacks]).toEqual([null, true]);
    for (let index = 0; index < 201; index += 1) store.getState().rememberPlaybook(`d${index}`, `/p/${index}.playbook.md`);
    expect(Object.keys(store.getState().byDocument)).toHaveLength(200);
    expect(store.getState().byDocument.d0).toBeUndefined();
    expect(store.getState().lastPlaybookFor('d5')).toBe('/p/5.playbook.md');
    expect(store.getState().lastPlaybookFor('new')).toBe('/p/200.playbook.md');
    store.getState().setShowFallbacksFlag(false);
    const reloaded = createPlaybookUiStore(storage);
    expect([reloaded.getState().showFallbacks, reloaded.getState().lastPath, Object.keys(reloaded.getState().byDocument).length]).toEqual([false, '/p/200.playbook.md', 200]);
    expect(JSON.parse(storage.map.get('ostrel-playbook-ui') as string)).toMatchObject({ version: 0 });
  });
});
