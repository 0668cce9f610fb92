import { beforeEach, describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import { useCurrentDocumentStore } from './currentDocumentStore';

/** An editor document that counts how often it is read into a string. */
function heldText(lines: string[]) {
  const doc = Text.of(lines);
  const held = { reads: 0, length: doc.length, toString: () => ((held.reads += 1), doc.toString()) };
  return held;
}

describe('the current document handed over as the editor holds it', () => {
  beforeEach(() => useCurrentDocumentStore.getState().clear());

  it('reads the text into a string only when it is read, and only once', () => {
    const held = heldText(['# Title', 'Body']);
    useCurrentDocumentStore.getState().setDocument('/w/a.md', held, true);
    expect(held.reads).toBe(0);
    expect(useCurrentDocumentStore.getState().content).toBe('# Title\nBody');
    expect(useCurrentDocumentStore.getState().content).toBe('# Title\nBody');
    expect(held.reads).toBe(1);
  });

  it('gives the newest text after each keystroke and keeps it through the other changes of the store', () => {
    const store = useCurrentDocumentStore;
    store.getState().setDocument('/w/a.md', 'first', true);
    const typed = heldText(['first typed']);
    store.getState().setDocument('/w/a.md', typed, true);
    store.getState().setSections('/w/a.md', []);
    store.setState({ error: null });
    expect(store.getState().content).toBe('first typed');
    expect(store.getState().filePath).toBe('/w/a.md');
    store.getState().setDocument('/w/b.md', heldText(['other']), true);
    expect([store.getState().fileName, store.getState().content]).toEqual(['b.md', 'other']);
  });

  it('leaves the text unread through its own changes of the front matter, the outline and the error', () => {
    const store = useCurrentDocumentStore;
    const held = heldText(['# Title', 'typed']);
    store.getState().setDocument('/w/a.md', held, true);
    store.getState().setFrontmatter('/w/a.md', { title: 'T' });
    store.getState().setSections('/w/a.md', [{ number: '1', level: 1, title: 'Title', from: 0, end: 13 }]);
    store.getState().setError('/w/a.md', null);
    store.getState().setError('/w/a.md', 'gone');
    expect(held.reads).toBe(0);
    const state = store.getState();
    expect([state.content, state.frontmatter, state.sections.length, state.error]).toEqual(['# Title\ntyped', { title: 'T' }, 1, 'gone']);
    expect(held.reads).toBe(1);
  });

  it('tells subscribers nothing when the same text is handed over again', () => {
    const held = heldText(['same']);
    useCurrentDocumentStore.getState().setDocument('/w/a.md', held, true);
    let calls = 0;
    const stop = useCurrentDocumentStore.subscribe(() => (calls += 1));
    useCurrentDocumentStore.getState().setDocument('/w/a.md', held, true);
    stop();
    expect(calls).toBe(0);
  });
});
