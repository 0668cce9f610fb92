// The Explorer: the open documents, the recently modified ones and a file tree per workspace root,
// with the file operations in context menus and pointer drag and drop. The panel is one list of rows
// (useExplorerRows) of which only those in view are drawn, so a root with thousands of files stays
// quick; global search takes its place while a search is typed.

import { useCallback, useMemo, useRef, useState } from 'react';
import { Icon } from '../components/Icon';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { useIndexingStatus } from '../stores/indexingStatus';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useUserContextStore } from '../stores/userContextStore';
import { useExplorerScan } from '../stores/explorerScan';
import { caretSection } from '../files/treeRules';
import { GlobalSearchBox, GlobalSearchResults, useGlobalSearchStore } from '../search/api';
import { useExplorerUi } from './explorerUiStore';
import { rowIndexAt } from './explorerRows';
import { ExplorerRowView, fileIconName } from './ExplorerRowView';
import { ExplorerMenu, type MenuRequest } from './ExplorerMenu';
import { useExplorerScanning } from './explorerScanning';
import { addFolder } from './fileOperations';
import { useRevealActive } from './revealActive';
import { explorerRowHandlers } from './rowHandlers';
import { rowLook, type LookContext } from './rowLook';
import { useTreeDrag } from './treeDrag';
import { useExplorerRows } from './useExplorerRows';
import { useVirtualWindow } from './virtualWindow';
import styles from './Explorer.module.css';

const OVERSCAN_ROWS = 12;

export interface ExplorerProps {
  /** A positive change asks for a rescan (after files were dropped on the window). */
  readonly refreshCounter?: number;
  /** A root added from outside the panel: its section opens. */
  readonly newRoot?: string | null;
}

export function Explorer({ refreshCounter = 0, newRoot = null }: ExplorerProps) {
  const roots = useWorkspaceRootsStore((state) => state.roots);
  const rootsLoaded = useWorkspaceRootsStore((state) => state.loaded);
  const { scans, indexingEnabled } = useExplorerScan();
  const ui = useExplorerUi();
  const activePath = useDocumentsStore((state) => state.selectedPath);
  const previewPath = useOpenFilesStore((state) => state.previewPath);
  const snapshots = useTabSnapshotsStore((state) => state.snapshots);
  const editorPath = useCurrentDocumentStore((state) => state.filePath);
  const editorSections = useCurrentDocumentStore((state) => state.sections);
  const embeddingModels = useIndexingStatus((state) => state.models);
  const drag = useTreeDrag();
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const scroller = useRef<HTMLDivElement | null>(null);
  const view = useVirtualWindow(scroller);
  const [searchText, setSearchText] = useState('');
  const onSearchText = useCallback((text: string) => {
    setSearchText(text);
    if (text === '') useGlobalSearchStore.getState().clear();
  }, []);

  const { rows, offsets, total, rowsByPath } = useExplorerRows();
  useExplorerScanning(refreshCounter, newRoot, scans);
  useRevealActive(activePath, roots, rows, offsets, scroller);

  // The tree follows the caret's section, not the caret: a keystroke that stays in its section
  // draws the tree again not at all.
  const outlineShown = editorPath !== null && ui.expandedOutlines.has(editorPath);
  const activeSection = useUserContextStore((state) => {
    const caret = state.cursorOffset ?? state.selection?.from ?? null;
    return !outlineShown || caret === null ? null : (caretSection(editorSections, caret)?.number ?? null);
  });

  const handlers = useMemo(() => explorerRowHandlers(setMenu), []);
  const rootPathList = useMemo(() => roots.map((root) => root.path), [roots]);
  const lookContext: LookContext = {
    drag,
    roots,
    rootPathList,
    snapshots,
    markersShown: indexingEnabled && embeddingModels.length > 0 && rootsLoaded,
    indexingEnabled,
    rowsByPath,
    activePath,
    previewPath,
    selectedPath: ui.selectedPath,
    busyRoots: ui.busyRoots,
    editorPath,
    activeSection,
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
            <ExplorerRowView key={row.key} row={row} top={offsets[first + offset]!} look={rowLook(row, lookContext)} handlers={handlers} />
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
