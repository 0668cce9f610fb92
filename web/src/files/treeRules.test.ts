import { describe, expect, it } from 'vitest';
import { caretSection, cleanFolderName, isValidMove, moveInList, movedPath, outsideWorkspaceMessage, pathAfterMove, reorderIndex, rootName } from './treeRules';
import { renameNameError } from './pathHelpers';
import { semanticMarkerTitle } from '../explorer/indexBadges';
import { createExplorerStateStore, EXPLORER_STATE_KEY } from '../explorer/explorerStateStore';

describe('folder names', () => {
  it.each([
    ['  Drafts  ', 'Drafts'],
    ['a<b>c:d"e/f\\g|h?i*j', 'abcdefghij'],
    ['two   words\there', 'two words here'],
    ['///', ''],
    ['x'.repeat(300), 'x'.repeat(255)],
    ['é'.repeat(300), 'é'.repeat(255)],
  ])('%j becomes %j', (typed, cleaned) => {
    expect(cleanFolderName(typed)).toBe(cleaned);
  });
});

describe('rename names', () => {
  it.each(['a/b.md', '../x.md', '.', '..', ' .. ', 'x\0y.md'])('refuses %j', (name) => {
    expect(renameNameError(name)).not.toBeNull();
  });
  it.each(['notes.md', '.hidden', 'a\\b.md', '..notes', 'v1.2.md', ''])('accepts %j', (name) => {
    expect(renameNameError(name)).toBeNull();
  });
});

describe('moves', () => {
  const folder = { path: '/w/docs', type: 'folder' as const };
  const file = { path: '/w/docs/a.md', type: 'file' as const };
  it.each([
    [folder, '/w/docs', false],
    [folder, '/w/docs/sub', false],
    [folder, '/w/docs/sub/deeper', false],
    [folder, '/w', false],
    [folder, '/w/docs-old', true],
    [folder, '/other', true],
    [file, '/w/docs', false],
    [file, '/w', true],
    [file, '/w/docs/sub', true],
  ])('%j into %s: %s', (item, target, valid) => {
    expect(isValidMove(item, target)).toBe(valid);
  });

  it('keeps the name and follows paths below a moved folder', () => {
    expect(movedPath(file, '/v/inbox')).toBe('/v/inbox/a.md');
    expect(movedPath(file, '/')).toBe('/a.md');
    expect(pathAfterMove('/w/docs/x/y.md', '/w/docs', '/v/docs')).toBe('/v/docs/x/y.md');
    expect(pathAfterMove('/w/docs', '/w/docs', '/v/docs')).toBe('/v/docs');
    expect(pathAfterMove('/w/docs-old/y.md', '/w/docs', '/v/docs')).toBe('/w/docs-old/y.md');
  });
});

describe('reordering', () => {
  it.each([
    [0, 2, false, 2],
    [0, 2, true, 1],
    [2, 0, true, 0],
    [2, 0, false, 1],
    [1, 1, true, null],
    [1, 0, false, null],
    [1, 2, true, null],
  ])('row %i dropped on %i (upper half %s) lands at %s', (from, target, upper, expected) => {
    expect(reorderIndex(from, target, upper)).toBe(expected);
  });

  it('moves an item within a list', () => {
    expect(moveInList(['a', 'b', 'c'], 0, 2)).toEqual(['b', 'c', 'a']);
    expect(moveInList(['a', 'b', 'c'], 2, 0)).toEqual(['c', 'a', 'b']);
  });
});

describe('panel texts', () => {
  it('names roots and counts files left outside', () => {
    expect(rootName('/home/ada/notes/')).toBe('notes');
    expect(rootName('/')).toBe('/');
    expect(outsideWorkspaceMessage(1)).toBe('1 open file is now outside your workspace');
    expect(outsideWorkspaceMessage(3)).toBe('3 open files are now outside your workspace');
  });

  it.each([
    [{ path: '/w/rules.playbook.md', state: 'pending', inRoot: true, rootIndexing: true }, 'Not in semantic search: playbooks are never indexed'],
    [{ path: '/w/a.md', state: 'embedded', inRoot: true, rootIndexing: true }, null],
    [{ path: '/w/a.md', state: 'pending', inRoot: true, rootIndexing: false }, 'Not in semantic search: indexing is off for this folder'],
    [{ path: '/w/a.md', state: 'error', inRoot: true, rootIndexing: true }, 'Not in semantic search: indexing error'],
    [{ path: '/w/a.md', state: 'indexed', inRoot: true, rootIndexing: true }, 'Not in semantic search: indexing in progress'],
    [{ path: '/w/a.md', state: 'pending', inRoot: true, rootIndexing: true }, 'Not in semantic search: not indexed yet'],
    [{ path: '/x/a.md', state: 'pending', inRoot: false, rootIndexing: false }, 'Not in semantic search: outside your workspace folders (indexed while you chat with it)'],
    [{ path: '/x/a.md', state: 'embedded', inRoot: false, rootIndexing: false }, null],
  ] as const)('marker of %j', (facts, title) => {
    expect(semanticMarkerTitle(facts)).toBe(title);
  });

  it('finds the caret section, or the one that ends last past every section', () => {
    const sections = [
      { number: 'a', from: 0, end: 50 },
      { number: 'b', from: 10, end: 30 },
      { number: 'c', from: 60, end: 80 },
    ];
    expect(caretSection(sections, 20)?.number).toBe('b');
    expect(caretSection(sections, 40)?.number).toBe('a');
    expect(caretSection(sections, 99)?.number).toBe('c');
  });
});

describe('explorer state in local storage', () => {
  function memoryStorage(initial: Record<string, string> = {}) {
    const data = new Map(Object.entries(initial));
    return { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value), data };
  }

  it('keeps expanded folders across a new store, and moves them with a renamed folder', () => {
    const storage = memoryStorage();
    const first = createExplorerStateStore(storage);
    first.getState().expandFolders(['/w/a', '/w/a/b', '/w/c']);
    first.getState().toggleFolder('/w/c');
    const second = createExplorerStateStore(storage);
    expect(Object.keys(second.getState().folderStates).sort()).toEqual(['/w/a', '/w/a/b']);
    second.getState().moveFolderStates('/w/a', '/w/z');
    expect(Object.keys(second.getState().folderStates).sort()).toEqual(['/w/z', '/w/z/b']);
  });

  it('starts from the defaults when the stored value is broken', () => {
    const storage = memoryStorage({ [EXPLORER_STATE_KEY]: '{not json' });
    const store = createExplorerStateStore(storage);
    expect(store.getState().folderStates).toEqual({});
    expect(store.getState().sortBy).toBe('name');
  });
});
