// The Explorer: the open documents, the recently modified ones and a file tree per workspace root,
// with the file operations in context menus and pointer drag and drop. The panel is one list of rows
// of which only those in view are drawn, so a root with thousands of files stays quick.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { Icon } from '../components/Icon';
import { isDocumentPath, isVirtualPath, lastSegment } from '../files/fileKinds';
import { findOwningRoot } from '../files/roots';
import { getFileLabel } from '../files/pathHelpers';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { followIndexingEvents, useIndexingStatus } from '../stores/indexingStatus';
import { SETTINGS_PATH, useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore, virtualLabel } from '../stores/virtualDocumentsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { openAsPreview } from '../documents/api';
import { scrollTarget } from '../stores/scrollTargets';
import { useUserContextStore } from '../stores/userContextStore';
import { requestCloseTab } from '../saving/api';
import { followWorkspaceChanges, useExplorerScan } from '../stores/explorerScan';
import { useExplorerStateStore } from './explorerStateStore';
import { OPEN_SECTION, RECENT_SECTION, rootSectionKey, useExplorerUi, type OutlineEntry } from './explorerUiStore';
import { ancestorFolders, buildRootTree, indexStatusFor, showsIndexBadge, type DraftInFolder, type IndexedRow } from '../files/fileTree';
import { flattenTree, rowIndexAt, rowOffsets, type ExplorerRow } from './explorerRows';
import { ExplorerRowView, fileIconName, type RowHandlers, type RowLook } from './ExplorerRowView';
import { ExplorerMenu, type MenuRequest } from './ExplorerMenu';
import { addFolder, moveItem, reorderRoots, toggleRootIndexing } from './fileOperations';
import { beginPress, isClickSuppressed, useTreeDrag } from './treeDrag';
import { caretSection, formatDate, moveInList, rootName } from '../files/treeRules';
import { semanticMarkerTitle } from './indexBadges';
import { GlobalSearchBox, GlobalSearchResults, useGlobalSearchStore } from '../search/api';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import styles from './Explorer.module.css';

const OVERSCAN_ROWS = 12;
const RECENT_LIMIT = 5;
/** The longest pause between the two clicks of a double click (the usual system default is 500 ms). */
const DOUBLE_CLICK_MS = 800;

export interface ExplorerProps {
  /** A positive change asks for a rescan (after files were dropped on the window). */
  readonly refreshCounter?: number;
  /** A root added from outside the panel: its section opens. */
  readonly newRoot?: string | null;
}

/** A tab's title in the Open Files list. */
export function openFileTitle(path: string): string {
  if (path === SETTINGS_PATH) return 'Settings';
  if (path.startsWith('docs://')) {
    const page = lastSegment(path.slice('docs://'.length));
    const words = page.split('-').filter((word) => word !== '');
    return words.length === 0 ? 'Documentation' : words.map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join(' ');
  }
  if (isVirtualPath(path)) {
    const entry = useVirtualDocumentsStore.getState().getEntry(path);
    return entry === undefined ? 'Untitled' : virtualLabel(entry);
  }
  return getFileLabel(path);
}

function useVirtualWindow(scroller: React.RefObject<HTMLDivElement | null>) {
  const [view, setView] = useState({ top: 0, height: 800 });
  useLayoutEffect(() => {
    const element = scroller.current;
    if (element === null) return undefined;
    const update = () => setView({ top: element.scrollTop, height: element.clientHeight || 800 });
    update();
    element.addEventListener('scroll', update, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', update);
      observer?.disconnect();
    };
  }, [scroller]);
  return view;
}

export function Explorer({ refreshCounter = 0, newRoot = null }: ExplorerProps) {
  const roots = useWorkspaceRootsStore((state) => state.roots);
  const rootsLoaded = useWorkspaceRootsStore((state) => state.loaded);
  const { scans, sourcePairs, indexingEnabled } = useExplorerScan();
  const folderStates = useExplorerStateStore((state) => state.folderStates);
  const ui = useExplorerUi();
  const documents = useDocumentsStore((state) => state.documents);
  const activePath = useDocumentsStore((state) => state.selectedPath);
  const openFiles = useOpenFilesStore((state) => state.openFiles);
  const previewPath = useOpenFilesStore((state) => state.previewPath);
  const snapshots = useTabSnapshotsStore((state) => state.snapshots);
  const drafts = useVirtualDocumentsStore((state) => state.entries);
  const editorPath = useCurrentDocumentStore((state) => state.filePath);
  const editorSections = useCurrentDocumentStore((state) => state.sections);
  const embeddingModels = useIndexingStatus((state) => state.models);
  const drag = useTreeDrag();
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const scroller = useRef<HTMLDivElement | null>(null);
  const view = useVirtualWindow(scroller);
  // Indexing switched in Settings changes the badges and the roots' switches: scan again.
  const indexingSetting = useAiSettingsStore((state) => state.indexingEnabled);
  const settingSeen = useRef(false);
  useEffect(() => {
    if (!settingSeen.current) {
      settingSeen.current = true;
      return;
    }
    void useExplorerScan.getState().rescan();
  }, [indexingSetting]);
  const [searchText, setSearchText] = useState('');
  const onSearchText = useCallback((text: string) => {
    setSearchText(text);
    if (text === '') useGlobalSearchStore.getState().clear();
  }, []);

  useEffect(() => {
    // The first scan waits until the page is idle (at most 300 ms): the start-up steps of the
    // application root, whose effects run after this child's, send their requests and handle their
    // answers first.
    const scanFirst = () => void useExplorerScan.getState().rescan();
    const idle = typeof window.requestIdleCallback === 'function' ? window.requestIdleCallback(scanFirst, { timeout: 300 }) : null;
    const first = idle === null ? setTimeout(scanFirst, 0) : undefined;
    const stopChanges = followWorkspaceChanges((root) => {
      if (root !== null) useExplorerUi.getState().focusRootSection(root);
    });
    const stopIndexing = followIndexingEvents(() => void useDocumentsStore.getState().fetchDocuments());
    return () => {
      if (idle !== null) window.cancelIdleCallback(idle);
      clearTimeout(first);
      stopChanges();
      stopIndexing();
    };
  }, []);

  useEffect(() => {
    if (refreshCounter > 0) void useExplorerScan.getState().rescan();
  }, [refreshCounter]);

  useEffect(() => {
    if (newRoot !== null) useExplorerUi.getState().focusRootSection(newRoot);
  }, [newRoot]);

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

  // Source pairs are asked for each expanded folder once per scan.
  useEffect(() => {
    const expanded = Object.keys(folderStates).filter((path) => folderStates[path]?.expanded === true);
    useExplorerScan.getState().loadSourcePairs(expanded);
  }, [folderStates, scans]);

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

  // Revealing the active document: its folders open; with "Open Files" collapsed its root section
  // opens too, its outline expands and the tree scrolls to it.
  const revealedOutline = useRef<string | null>(null);
  useEffect(() => {
    if (activePath === null || activePath.includes('://')) return;
    const root = findOwningRoot(activePath, roots.map((item) => item.path));
    if (root === null) return;
    const openFilesCollapsed = !useExplorerUi.getState().openSections.has(OPEN_SECTION);
    if (!useExplorerUi.getState().openSections.has(rootSectionKey(root)) && !openFilesCollapsed) return;
    useExplorerStateStore.getState().expandFolders(ancestorFolders(activePath, root));
    useExplorerUi.getState().select(activePath);
    if (!openFilesCollapsed) return;
    useExplorerUi.getState().openSection(rootSectionKey(root));
    if (revealedOutline.current !== null && revealedOutline.current !== activePath) useExplorerUi.getState().collapseOutline(revealedOutline.current);
    if (/\.(md|markdown)$/i.test(activePath)) {
      useExplorerUi.getState().expandOutline(activePath);
      revealedOutline.current = activePath;
    }
    requestAnimationFrame(() => requestAnimationFrame(() => useExplorerUi.getState().requestScroll(`f:${activePath}`)));
  }, [activePath, roots]);

  useEffect(() => {
    const request = ui.scrollRequest;
    if (request === null || scroller.current === null) return;
    const index = rows.findIndex((row) => row.key === request.key);
    if (index === -1) return;
    const top = offsets[index]!;
    const element = scroller.current;
    if (top < element.scrollTop || top + 26 > element.scrollTop + element.clientHeight) element.scrollTop = Math.max(0, top - element.clientHeight / 3);
  }, [ui.scrollRequest, rows, offsets]);

  // The tree follows the caret's section, not the caret: a keystroke that stays in its section
  // draws the tree again not at all.
  const outlineShown = editorPath !== null && ui.expandedOutlines.has(editorPath);
  const activeSection = useUserContextStore((state) => {
    const caret = state.cursorOffset ?? state.selection?.from ?? null;
    return !outlineShown || caret === null ? null : (caretSection(editorSections, caret)?.number ?? null);
  });

  const pressedFile = useRef<{ readonly path: string; readonly at: number } | null>(null);
  const handlers: RowHandlers = useMemo(
    () => ({
      onActivate: (row, event) => {
        if (isClickSuppressed()) return;
        if (event !== null && event.detail > 1) return;
        switch (row.kind) {
          case 'section':
            if (!row.unavailable) useExplorerUi.getState().toggleSection(row.key);
            break;
          case 'open-file':
          case 'recent':
            useDocumentsStore.getState().selectDocument(row.path);
            break;
          case 'folder':
            useExplorerStateStore.getState().toggleFolder(row.node.path);
            break;
          case 'file':
            pressedFile.current = { path: row.node.path, at: performance.now() };
            useExplorerUi.getState().select(row.node.path);
            if (useOpenFilesStore.getState().openFiles.includes(row.node.path)) useDocumentsStore.getState().selectDocument(row.node.path);
            else openAsPreview(row.node.path);
            break;
          case 'outline':
            useDocumentsStore.getState().selectDocumentAt(row.filePath, scrollTarget({ kind: 'section', section: row.entry.number }));
            break;
          default:
            break;
        }
      },
      onDoubleClick: (row) => {
        if (row.kind === 'file') {
          // The first click may have added a row to Open Files and moved the tree under the pointer:
          // the file the double click began on is the one meant.
          const pressed = pressedFile.current;
          const path = pressed !== null && performance.now() - pressed.at < DOUBLE_CLICK_MS ? pressed.path : row.node.path;
          pressedFile.current = null;
          useOpenFilesStore.getState().openFile(path);
          useDocumentsStore.getState().selectDocument(path);
        } else if (row.kind === 'open-file') useOpenFilesStore.getState().promoteIfPreview(row.path);
      },
      onContextMenu: (row, event: ReactMouseEvent) => {
        const at = { x: event.clientX, y: event.clientY };
        let request: MenuRequest | null = null;
        if (row.kind === 'section' && row.root !== null) request = { target: { kind: 'root', root: row.root }, ...at };
        else if (row.kind === 'folder') request = { target: { kind: 'folder', path: row.node.path, name: row.node.name }, ...at };
        else if (row.kind === 'file') request = { target: { kind: 'file', path: row.node.path, name: row.node.name }, ...at };
        else if (row.kind === 'outline') request = { target: { kind: 'section', path: row.filePath, section: row.entry.number }, ...at };
        else if (row.kind === 'open-file') request = { target: { kind: 'open-file', path: row.path }, ...at };
        if (request === null) return;
        event.preventDefault();
        setMenu(request);
      },
      onPointerDown: (row, event: ReactPointerEvent) => {
        const drop = {
          move: (item: { path: string; type: 'file' | 'folder' }, folder: string) => void moveItem(item, folder),
          reorder: (list: 'open' | 'roots', from: number, to: number) => {
            if (list === 'open') useOpenFilesStore.getState().reorderFiles(from, to);
            else void reorderRoots(moveInList(useWorkspaceRootsStore.getState().roots.map((root) => root.path), from, to));
          },
        };
        if (row.kind === 'folder') beginPress(event, { kind: 'move', item: { path: row.node.path, type: 'folder' }, label: row.node.name }, drop);
        else if (row.kind === 'file' && row.node.draftPath === undefined) beginPress(event, { kind: 'move', item: { path: row.node.path, type: 'file' }, label: row.node.name }, drop);
        else if (row.kind === 'outline' && !event.ctrlKey && !event.metaKey) beginPress(event, { kind: 'section', filePath: row.filePath, section: row.entry.number, label: row.entry.title }, drop);
        else if (row.kind === 'open-file') beginPress(event, { kind: 'reorder', list: 'open', index: row.index, label: openFileTitle(row.path) }, drop);
        else if (row.kind === 'section' && row.root !== null) {
          const index = useWorkspaceRootsStore.getState().roots.findIndex((root) => root.path === row.root);
          if (index !== -1) beginPress(event, { kind: 'reorder', list: 'roots', index, label: rootName(row.root) }, drop);
        }
      },
      onToggleOutline: (path) => useExplorerUi.getState().toggleOutline(path),
      onCloseTab: (path) => void requestCloseTab(path),
      onToggleIndexing: (root, enabled) => void toggleRootIndexing(root, enabled),
      onAddFolder: () => void addFolder(),
    }),
    [],
  );

  const rootPathList = useMemo(() => roots.map((root) => root.path), [roots]);
  const markersShown = indexingEnabled && embeddingModels.length > 0 && rootsLoaded;

  const lookOf = (row: ExplorerRow): RowLook => {
    const target = drag.target;
    const line = drag.reorderLine;
    let dropState: RowLook['dropState'] = null;
    if (target !== null) {
      const folder = row.kind === 'folder' ? row.node.path : row.kind === 'section' ? row.root : null;
      if (folder === target.folder && row.kind !== 'file') dropState = target.valid ? 'valid' : 'invalid';
    }
    let reorderLine: RowLook['reorderLine'] = null;
    if (line !== null) {
      if (line.list === 'open' && row.kind === 'open-file' && row.index === line.index) reorderLine = line.after ? 'after' : 'before';
      if (line.list === 'roots' && row.kind === 'section' && row.root !== null && rootPathList.indexOf(row.root) === line.index) reorderLine = line.after ? 'after' : 'before';
    }
    switch (row.kind) {
      case 'open-file': {
        const path = row.path;
        const dirty = snapshots[path]?.isDirty === true || isVirtualPath(path);
        const owning = findOwningRoot(path, rootPathList);
        const rootIndexing = roots.find((root) => root.path === owning)?.indexing === true;
        const showMarker = markersShown && !path.includes('://') && isDocumentPath(path);
        const state = showMarker ? indexStatusFor(path, { indexingEnabled, rootIndexing: rootIndexing || owning === null, rows: rowsByPath }) : null;
        return {
          selected: path === activePath,
          dropState: null,
          reorderLine,
          title: openFileTitle(path),
          dirty,
          preview: path === previewPath,
          readOnly: !path.includes('://') && !isDocumentPath(path),
          marker: showMarker ? semanticMarkerTitle({ path, state, inRoot: owning !== null, rootIndexing }) : null,
        };
      }
      case 'file':
        return { selected: row.node.path === (ui.selectedPath ?? activePath), dropState, reorderLine, showBadge: indexingEnabled && showsIndexBadge(row.node.path) && row.node.draftPath === undefined };
      case 'outline':
        return { selected: row.filePath === editorPath && row.entry.number === activeSection, dropState: null, reorderLine: null };
      case 'section': {
        const root = row.root === null ? null : roots.find((item) => item.path === row.root);
        return {
          selected: false,
          dropState,
          reorderLine,
          indexing: root !== null && root !== undefined && indexingEnabled && !row.unavailable ? { enabled: root.indexing === true, busy: ui.busyRoots.has(root.path) } : null,
        };
      }
      default:
        return { selected: false, dropState, reorderLine };
    }
  };

  const first = Math.max(0, rowIndexAt(offsets, view.top) - OVERSCAN_ROWS);
  const last = Math.min(rows.length - 1, rowIndexAt(offsets, view.top + view.height) + OVERSCAN_ROWS);
  const visible = rows.slice(first, last + 1);

  return (
    <div className={styles.panel} data-testid="explorer">
      <div className={styles.toolbar}>
        <span>Explorer</span>
      </div>
      <GlobalSearchBox text={searchText} onTextChange={onSearchText} onAddFolder={() => void addFolder()} />
      {searchText !== '' && <GlobalSearchResults text={searchText} />}
      <div ref={scroller} className={styles.scroller} role="tree" aria-label="Workspace files" hidden={searchText !== ''}>
        <div className={styles.rows} style={{ height: total }}>
          {visible.map((row, offset) => (
            <ExplorerRowView key={row.key} row={row} top={offsets[first + offset]!} look={lookOf(row)} handlers={handlers} />
          ))}
        </div>
      </div>
      {menu !== null && <ExplorerMenu request={menu} onClose={() => setMenu(null)} />}
      {drag.subject !== null && drag.pointer !== null && (
        <div
          id={drag.subject.kind === 'reorder' ? 'list-reorder-preview' : 'drag-preview'}
          className={styles.dragPreview}
          style={{ left: drag.pointer.x + 12, top: drag.pointer.y + 12 }}
        >
          {drag.subject.kind === 'move' && <Icon name={drag.subject.item.type === 'folder' ? 'folder' : fileIconName(drag.subject.item.path)} size={12} tint />}
          <span>{drag.subject.label}</span>
        </div>
      )}
    </div>
  );
}
