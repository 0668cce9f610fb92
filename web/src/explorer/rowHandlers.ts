// What the Explorer's rows do when used: a click opens a section, a folder, a file (as the preview
// tab, or its tab when open) or an outline's section; a double click keeps a file open; the context
// menu of a root, folder, file, section or tab; a press begins a drag that moves files or reorders
// the open tabs and the roots; and the buttons of a row (outline, close, indexing, add folder).

import type { MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent } from 'react';
import { openAsPreview } from '../documents/api';
import { moveInList, rootName } from '../files/treeRules';
import { requestCloseTab } from '../saving/api';
import { useDocumentsStore } from '../stores/documentsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { scrollTarget } from '../stores/scrollTargets';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import type { RowHandlers } from './ExplorerRowView';
import type { MenuRequest } from './ExplorerMenu';
import { useExplorerStateStore } from './explorerStateStore';
import { useExplorerUi } from './explorerUiStore';
import { addFolder, moveItem, reorderRoots, toggleRootIndexing } from './fileOperations';
import { openFileTitle } from './openFileTitle';
import { beginPress, isClickSuppressed } from './treeDrag';

/** The longest pause between the two clicks of a double click (the usual system default is 500 ms). */
const DOUBLE_CLICK_MS = 800;

/** The rows' handlers of one Explorer; `openMenu` shows a context menu. */
export function explorerRowHandlers(openMenu: (request: MenuRequest) => void): RowHandlers {
  let pressedFile: { readonly path: string; readonly at: number } | null = null;
  return {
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
        pressedFile = { path: row.node.path, at: performance.now() };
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
      const pressed = pressedFile;
      const path = pressed !== null && performance.now() - pressed.at < DOUBLE_CLICK_MS ? pressed.path : row.node.path;
      pressedFile = null;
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
    openMenu(request);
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
  };
}
