// The Explorer's list, one row each: the Open Files section, the recently modified documents and,
// per workspace root, its section and its tree as far as it is expanded (folders, files with their
// drafts, a Markdown file's outline), with each row's offset in the list.

import { useCallback, useMemo } from 'react';
import { getFileLabel } from '../files/pathHelpers';
import { buildRootTree, type DraftInFolder, type IndexedRow } from '../files/fileTree';
import { formatDate, rootName } from '../files/treeRules';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useExplorerScan } from '../stores/explorerScan';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useVirtualDocumentsStore, virtualLabel } from '../stores/virtualDocumentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { flattenTree, rowOffsets, type ExplorerRow } from './explorerRows';
import { useExplorerStateStore } from './explorerStateStore';
import { OPEN_SECTION, RECENT_SECTION, rootSectionKey, useExplorerUi, type OutlineEntry } from './explorerUiStore';

const RECENT_LIMIT = 5;

export function useExplorerRows() {
  const roots = useWorkspaceRootsStore((state) => state.roots);
  const rootsLoaded = useWorkspaceRootsStore((state) => state.loaded);
  const { scans, sourcePairs, indexingEnabled } = useExplorerScan();
  const folderStates = useExplorerStateStore((state) => state.folderStates);
  const ui = useExplorerUi();
  const documents = useDocumentsStore((state) => state.documents);
  const openFiles = useOpenFilesStore((state) => state.openFiles);
  const drafts = useVirtualDocumentsStore((state) => state.entries);
  const editorPath = useCurrentDocumentStore((state) => state.filePath);
  const editorSections = useCurrentDocumentStore((state) => state.sections);

  const rowsByPath = useMemo(() => {
    const map = new Map<string, IndexedRow>();
    for (const row of documents) map.set(row.filePath, row as IndexedRow);
    return map;
  }, [documents]);

  const draftList = useMemo<DraftInFolder[]>(
    () => Object.values(drafts).map((entry) => ({ path: entry.path, label: virtualLabel(entry), targetFolder: entry.targetFolder })),
    [drafts],
  );

  const hiddenSources = useMemo(() => new Set(sourcePairs.keys()), [sourcePairs]);

  const trees = useMemo(
    () =>
      scans.map((scan) => ({
        scan,
        nodes: buildRootTree(scan, {
          index: { indexingEnabled, rootIndexing: roots.find((root) => root.path === scan.root)?.indexing === true, rows: rowsByPath },
          drafts: draftList,
          hiddenSources,
        }),
      })),
    [scans, indexingEnabled, roots, rowsByPath, draftList, hiddenSources],
  );

  const outlineOf = useCallback(
    (path: string): readonly OutlineEntry[] | undefined => (path === editorPath && editorSections.length > 0 ? editorSections : ui.outlines[path]),
    [editorPath, editorSections, ui.outlines],
  );

  const rows = useMemo(() => {
    const list: ExplorerRow[] = [];
    const openOpen = ui.openSections.has(OPEN_SECTION);
    list.push({ kind: 'section', key: OPEN_SECTION, title: 'Open Files', count: openFiles.length, open: openOpen, root: null, unavailable: false });
    if (openOpen) {
      if (openFiles.length === 0) list.push({ kind: 'message', key: 'open:none', text: 'No open files' });
      openFiles.forEach((path, index) => list.push({ kind: 'open-file', key: `t:${path}`, path, index }));
    }
    const open = new Set(openFiles);
    const recent = documents
      .filter((row) => typeof row.filePath === 'string' && !open.has(row.filePath))
      .sort((a, b) => String(b.fileModifiedAt ?? '').localeCompare(String(a.fileModifiedAt ?? '')))
      .slice(0, RECENT_LIMIT);
    if (recent.length > 0) {
      const recentOpen = ui.openSections.has(RECENT_SECTION);
      list.push({ kind: 'section', key: RECENT_SECTION, title: 'Recent', count: null, open: recentOpen, root: null, unavailable: false });
      if (recentOpen) {
        for (const row of recent) list.push({ kind: 'recent', key: `r:${row.filePath}`, path: row.filePath, name: row.fileName ?? getFileLabel(row.filePath), modifiedAt: formatDate(row.fileModifiedAt) });
      }
    }
    if (rootsLoaded && roots.length === 0) list.push({ kind: 'empty-roots', key: 'empty-roots' });
    for (const { scan, nodes } of trees) {
      const key = rootSectionKey(scan.root);
      const sectionOpen = !scan.unavailable && ui.openSections.has(key);
      list.push({ kind: 'section', key, title: rootName(scan.root), count: null, open: sectionOpen, root: scan.root, unavailable: scan.unavailable });
      if (!sectionOpen) continue;
      if (nodes.length === 0) {
        list.push({ kind: 'message', key: `${key}:empty`, text: 'No documents yet' });
        continue;
      }
      flattenTree(nodes, {
        root: scan.root,
        isExpanded: (path) => folderStates[path]?.expanded === true,
        outlineOpen: (path) => ui.expandedOutlines.has(path),
        outlineOf,
        isMarkdown: (path) => /\.(md|markdown)$/i.test(path),
      }, 0, list);
    }
    return list;
  }, [ui.openSections, ui.expandedOutlines, openFiles, documents, rootsLoaded, roots, trees, folderStates, outlineOf]);

  const { offsets, total } = useMemo(() => rowOffsets(rows), [rows]);
  return { rows, offsets, total, rowsByPath };
}
