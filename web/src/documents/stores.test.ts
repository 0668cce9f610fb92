import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createOpenFilesStore, OPEN_FILES_STORAGE_KEY, SETTINGS_PATH } from '../stores/openFilesStore';
import { createReadingPositionsStore } from '../stores/readingPositionsStore';
import { createTableLayoutsStore } from '../stores/tableLayoutsStore';
import { createTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { isTitleSet, newDraftFrontmatter, resetVirtualCounter, useVirtualDocumentsStore, virtualLabel } from '../stores/virtualDocumentsStore';

function memoryStorage(initial: Record<string, string> = {}) {
  const map = new Map(Object.entries(initial));
  return { getItem: (key: string) => map.get(key) ?? null, setItem: (key: string, value: string) => void map.set(key, value), map };
}

describe('open tabs', () => {
  it('keeps the last 25 closed paths and never the settings tab', () => {
    const store = createOpenFilesStore(null);
    for (let index = 0; index < 26; index += 1) {
      store.getState().openFile(`/w/${index}.md`);
      store.getState().closeFile(`/w/${index}.md`);
    }
    store.getState().openFile(SETTINGS_PATH);
    store.getState().closeFile(SETTINGS_PATH);
    const closed = store.getState().recentlyClosed;
    expect(closed).toHaveLength(25);
    expect(closed[0]).toBe('/w/1.md');
    expect(closed).not.toContain(SETTINGS_PATH);
    expect(store.getState().reopenLastClosed()).toBe('/w/25.md');
  });

  it('chooses the next tab: the last activated other one, else the right, else the left', () => {
    const store = createOpenFilesStore(null);
    for (const path of ['/a', '/b', '/c']) store.getState().openFile(path);
    expect(store.getState().getNextFile('/b')).toBe('/c');
    expect(store.getState().getNextFile('/c')).toBe('/b');
    store.getState().markActive('/a');
    store.getState().markActive('/b');
    expect(store.getState().getNextFile('/b')).toBe('/a');
    expect(store.getState().getNextFile('/x')).toBeNull();
  });

  it('replaces the preview in place and keeps a promoted one', () => {
    const store = createOpenFilesStore(null);
    store.getState().openFile('/a');
    expect(store.getState().openPreview('/p1')).toBeNull();
    expect(store.getState().openPreview('/p2')).toBe('/p1');
    expect(store.getState().openFiles).toEqual(['/a', '/p2']);
    store.getState().promoteIfPreview('/p2');
    store.getState().openPreview('/p3');
    expect(store.getState().openFiles).toEqual(['/a', '/p2', '/p3']);
  });

  it('persists tabs without the settings tab and clears dangling paths when read back', () => {
    const storage = memoryStorage();
    const store = createOpenFilesStore(storage);
    store.getState().openFile('/a.md');
    store.getState().openFile(SETTINGS_PATH);
    store.getState().markActive(SETTINGS_PATH);
    store.getState().markActive('/a.md');
    const stored = JSON.parse(storage.map.get(OPEN_FILES_STORAGE_KEY)!);
    expect(stored).toEqual({ state: { openFiles: ['/a.md'], previewPath: null, lastActivePath: '/a.md' }, version: 0 });

    const damaged = memoryStorage({
      [OPEN_FILES_STORAGE_KEY]: JSON.stringify({ state: { openFiles: ['/b.md', SETTINGS_PATH, 7], previewPath: '/gone', lastActivePath: SETTINGS_PATH }, version: 0 }),
    });
    const restored = createOpenFilesStore(damaged).getState();
    expect(restored.openFiles).toEqual(['/b.md']);
    expect(restored.previewPath).toBeNull();
    expect(restored.lastActivePath).toBeNull();
    expect(createOpenFilesStore(memoryStorage({ [OPEN_FILES_STORAGE_KEY]: '{not json' })).getState().openFiles).toEqual([]);
  });

  it('reconciles drafts with the listed snapshots', () => {
    const store = createOpenFilesStore(null);
    for (const path of ['/a.md', 'virtual://1-1', 'virtual://1-2']) store.getState().openFile(path);
    store.getState().reconcileVirtual(['virtual://1-2', 'virtual://1-3']);
    expect(store.getState().openFiles).toEqual(['/a.md', 'virtual://1-2', 'virtual://1-3']);
  });
});

describe('reading positions and table layouts', () => {
  it('evicts the least recently updated path past 300 and removes an offset of 0', () => {
    let clock = 0;
    const store = createReadingPositionsStore(null, () => ++clock);
    for (let index = 0; index < 301; index += 1) store.getState().savePosition(`/d${index}`, 10);
    expect(Object.keys(store.getState().positions)).toHaveLength(300);
    expect(store.getState().getPosition('/d0')).toBeNull();
    store.getState().savePosition('/d5', 0);
    expect(store.getState().getPosition('/d5')).toBeNull();
  });

  it('drops a table whose widths are all automatic, and the document with it', () => {
    const store = createTableLayoutsStore(null);
    store.getState().setWidths('/a.md', 't1', [120, null]);
    expect(store.getState().getWidths('/a.md', 't1')).toEqual([120, null]);
    store.getState().setWidths('/a.md', 't1', [null, null]);
    expect(store.getState().layouts['/a.md']).toBeUndefined();
    store.getState().setWidths('/a.md', 't1', [80]);
    store.getState().setWidths('/a.md', 't2', [90]);
    store.getState().renameTable('/a.md', 't1', 't2');
    expect(store.getState().getWidths('/a.md', 't2')).toEqual([90]);
    expect(store.getState().getWidths('/a.md', 't1')).toBeNull();
  });
});

describe('tab snapshots', () => {
  it('stores snapshots only for open tabs, marks dirty without text, and promotes the preview', () => {
    const open = new Set(['/a.md']);
    const promoteIfPreview = vi.fn();
    const store = createTabSnapshotsStore({ isOpenTab: (path) => open.has(path), promoteIfPreview });
    store.getState().saveSnapshot('/closed.md', { content: 'x', scrollTop: 0, cursorPos: 0, isDirty: true });
    expect(store.getState().getSnapshot('/closed.md')).toBeUndefined();
    store.getState().setDirty('/a.md', true);
    expect(store.getState().getSnapshot('/a.md')).toMatchObject({ content: null, isDirty: true });
    expect(promoteIfPreview).toHaveBeenCalledWith('/a.md');
    expect(store.getState().getDirtyPaths()).toEqual(['/a.md']);
    store.getState().setDirty('/a.md', false);
    expect(store.getState().getDirtyPaths()).toEqual([]);
  });
});

describe('drafts', () => {
  beforeEach(() => {
    resetVirtualCounter();
    useVirtualDocumentsStore.setState({ entries: {} });
  });

  it('makes a new draft with a title and an id in its front matter', () => {
    const path = useVirtualDocumentsStore.getState().createVirtual('/w');
    expect(path).toMatch(/^virtual:\/\/\d+-1$/);
    const entry = useVirtualDocumentsStore.getState().getEntry(path)!;
    expect(entry.frontmatter).toMatch(/^---\ntitle: Untitled\nid: doc_[0-9a-f]{12}\n---\n$/);
    expect(newDraftFrontmatter('x')).toBe('---\ntitle: Untitled\nid: x\n---\n');
    useVirtualDocumentsStore.getState().setTitle(path, 'Offer: draft');
    expect(useVirtualDocumentsStore.getState().getEntry(path)!.frontmatter).toContain('title: "Offer: draft"\n');
    expect(virtualLabel({ title: ' ', extension: '.txt' })).toBe('Untitled.txt');
    expect(isTitleSet('Untitled')).toBe(false);
  });

  it('raises the counter past hydrated paths', () => {
    useVirtualDocumentsStore.getState().hydrateFromSnapshots([{ virtualPath: 'virtual://100-7', title: 'Kept', content: 'text', documentId: 'virtual://100-7' }]);
    expect(useVirtualDocumentsStore.getState().getEntry('virtual://100-7')).toMatchObject({ title: 'Kept', initialContent: 'text', documentId: null, extension: '.md' });
    expect(useVirtualDocumentsStore.getState().createVirtual()).toMatch(/-8$/);
  });
});
