import { describe, expect, it, vi } from 'vitest';
import { ancestorFolders, buildRootTree, directFileCount, indexStatusFor, sourcePairsFromAnswer, type IndexContext, type TreeNode } from './fileTree';
import { flattenTree, rowIndent, rowIndexAt, rowOffsets } from '../explorer/explorerRows';

const ROOT = '/home/ada/notes';
const noIndex: IndexContext = { indexingEnabled: false, rootIndexing: false, rows: new Map() };

const names = (nodes: readonly TreeNode[]) => nodes.map((node) => `${node.type === 'folder' ? 'd' : 'f'}:${node.name}`);

describe('building a root tree', () => {
  it('nests folders by prefix, places files by their relative path and sorts every level', () => {
    const nodes = buildRootTree(
      {
        root: ROOT,
        folders: ['b', '.config', 'a', 'a/inner', 'Zeta'],
        files: [
          { path: `${ROOT}/z.md` },
          { path: `${ROOT}/a/inner/deep.md` },
          { path: `${ROOT}/a/one.md` },
          { path: `${ROOT}/B.txt` },
          { path: `${ROOT}/file10.md` },
          { path: `${ROOT}/file9.md` },
        ],
        unavailable: false,
      },
      { index: noIndex },
    );
    expect(names(nodes)).toEqual(['d:a', 'd:b', 'd:Zeta', 'f:B.txt', 'f:file9.md', 'f:file10.md', 'f:z.md', 'd:.config']);
    const a = nodes[0]!;
    expect(names(a.children)).toEqual(['d:inner', 'f:one.md']);
    expect(a.children[0]!.children[0]!.path).toBe(`${ROOT}/a/inner/deep.md`);
    expect(directFileCount(a)).toBe(1);
  });

  it('keeps a backslash as part of a file name and skips a file outside the root with a warning', () => {
    const warn = vi.fn();
    const nodes = buildRootTree(
      { root: ROOT, folders: [], files: [{ path: `${ROOT}/a\\b.md` }, { path: '/elsewhere/x.md' }, { path: ROOT }], unavailable: false },
      { index: noIndex, warn },
    );
    expect(names(nodes)).toEqual(['f:a\\b.md']);
    expect(warn).toHaveBeenCalledTimes(2);
    expect(warn).toHaveBeenCalledWith('[FileTree] No relative path for file:', '/elsewhere/x.md');
  });

  it('does not take a sibling folder with the same prefix for the root', () => {
    const nodes = buildRootTree({ root: ROOT, folders: [], files: [{ path: `${ROOT}-old/x.md` }], unavailable: false }, { index: noIndex, warn: () => undefined });
    expect(nodes).toEqual([]);
  });

  it('places unsaved documents in their target folder inside the root, and hides converted sources', () => {
    const nodes = buildRootTree(
      { root: ROOT, folders: ['docs'], files: [{ path: `${ROOT}/docs/report.pdf` }, { path: `${ROOT}/docs/report.md` }], unavailable: false },
      {
        index: noIndex,
        drafts: [
          { path: 'virtual://1-1', label: 'Untitled', targetFolder: `${ROOT}/docs` },
          { path: 'virtual://1-2', label: 'Top', targetFolder: ROOT },
          { path: 'virtual://1-3', label: 'Elsewhere', targetFolder: '/tmp' },
          { path: 'virtual://1-4', label: 'Nowhere', targetFolder: '' },
        ],
        hiddenSources: new Set([`${ROOT}/docs/report.pdf`]),
      },
    );
    expect(names(nodes)).toEqual(['d:docs', 'f:Top']);
    expect(names(nodes[0]!.children)).toEqual(['f:report.md', 'f:Untitled']);
    expect(nodes[0]!.children[1]!.draftPath).toBe('virtual://1-1');
    expect(nodes[0]!.children[1]!.indexStatus).toBe('not-indexed');
  });
});

describe('index status of a file', () => {
  const rows = new Map([
    [`${ROOT}/e.md`, { filePath: `${ROOT}/e.md`, indexStatus: 'indexed', embedStatus: 'embedded' }],
    [`${ROOT}/i.md`, { filePath: `${ROOT}/i.md`, indexStatus: 'indexed', embedStatus: 'pending' }],
    [`${ROOT}/x.md`, { filePath: `${ROOT}/x.md`, indexStatus: 'error' }],
    [`${ROOT}/q.md`, { filePath: `${ROOT}/q.md`, indexStatus: 'queued' }],
  ]);
  const on: IndexContext = { indexingEnabled: true, rootIndexing: true, rows };
  it.each([
    ['embedded', `${ROOT}/e.md`, on],
    ['indexed', `${ROOT}/i.md`, on],
    ['error', `${ROOT}/x.md`, on],
    ['pending', `${ROOT}/q.md`, on],
    ['pending', `${ROOT}/unknown.md`, on],
    ['not-indexed', `${ROOT}/rules.playbook.md`, on],
    ['not-indexed', `${ROOT}/e.md`, { ...on, indexingEnabled: false }],
    ['not-indexed', `${ROOT}/e.md`, { ...on, rootIndexing: false }],
  ] as const)('%s for %s', (expected, path, context) => {
    expect(indexStatusFor(path, context)).toBe(expected);
  });
});

describe('the visible rows', () => {
  const nodes = buildRootTree(
    { root: ROOT, folders: ['a', 'a/b'], files: [{ path: `${ROOT}/a/b/c.md` }, { path: `${ROOT}/top.md` }], unavailable: false },
    { index: noIndex },
  );

  it('show a folder\'s children only while it is expanded, and an outline under its file', () => {
    const expanded = new Set([`${ROOT}/a`]);
    const rows = flattenTree(nodes, {
      root: ROOT,
      isExpanded: (path) => expanded.has(path),
      outlineOpen: (path) => path === `${ROOT}/top.md`,
      outlineOf: () => [
        { number: 'intro', level: 1, title: 'Intro' },
        { number: 'detail', level: 3, title: 'Detail' },
      ],
      isMarkdown: () => true,
    });
    expect(rows.map((row) => row.key)).toEqual([`d:${ROOT}/a`, `d:${ROOT}/a/b`, `f:${ROOT}/top.md`, `o:${ROOT}/top.md#0`, `o:${ROOT}/top.md#1`]);
    expect(rows.map(rowIndent)).toEqual([8, 24, 8, 24, 40]);
  });

  it('finds the row under an offset', () => {
    const rows = flattenTree(nodes, { root: ROOT, isExpanded: () => true, outlineOpen: () => false, outlineOf: () => [], isMarkdown: () => false });
    const { offsets, total } = rowOffsets(rows);
    expect(total).toBe(rows.length * 26);
    expect(rowIndexAt(offsets, 0)).toBe(0);
    expect(rowIndexAt(offsets, 27)).toBe(1);
    expect(rowIndexAt(offsets, 10_000)).toBe(rows.length - 1);
  });

  it('builds and flattens a root of 20,000 files', () => {
    const files = Array.from({ length: 20_000 }, (_, index) => ({ path: `${ROOT}/f${index % 100}/doc${index}.md` }));
    const folders = Array.from({ length: 100 }, (_, index) => `f${index}`);
    const tree = buildRootTree({ root: ROOT, files, folders, unavailable: false }, { index: noIndex });
    const rows = flattenTree(tree, { root: ROOT, isExpanded: () => true, outlineOpen: () => false, outlineOf: () => [], isMarkdown: () => true });
    expect(rows).toHaveLength(20_100);
    expect(directFileCount(tree[0]!)).toBe(200);
  });
});

describe('path helpers of the tree', () => {
  it('lists the folders between a root and a file', () => {
    expect(ancestorFolders(`${ROOT}/a/b/c.md`, ROOT)).toEqual([`${ROOT}/a`, `${ROOT}/a/b`]);
    expect(ancestorFolders(`${ROOT}/c.md`, ROOT)).toEqual([]);
    expect(ancestorFolders('/other/c.md', ROOT)).toEqual([]);
  });

  it('reads source pairs and ignores malformed entries', () => {
    const pairs = sourcePairsFromAnswer([['/a/x.pdf', '/a/x.md'], ['/a/y.pdf'], 'z', [1, 2]]);
    expect([...pairs]).toEqual([['/a/x.pdf', '/a/x.md']]);
  });
});
