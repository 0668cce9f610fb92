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
