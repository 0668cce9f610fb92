// How an Explorer row looks: selected or not, where a dragged item would drop or a reordered one go,
// and per kind its own marks (a tab's title, unsaved dot, preview and read-only state and semantic
// marker; a file's index badge; a root's indexing switch).

import type { WorkspaceRoot } from '../ipc/types';
import { isDocumentPath, isVirtualPath } from '../files/fileKinds';
import { indexStatusFor, showsIndexBadge, type IndexedRow } from '../files/fileTree';
import { findOwningRoot } from '../files/roots';
import type { ExplorerRow } from './explorerRows';
import type { RowLook } from './ExplorerRowView';
import { semanticMarkerTitle } from './indexBadges';
import { openFileTitle } from './openFileTitle';
import type { DragState } from './treeDrag';

/** What the rows' looks are read from, as the Explorer shows it now. */
export interface LookContext {
  readonly drag: Pick<DragState, 'target' | 'reorderLine'>;
  readonly roots: readonly WorkspaceRoot[];
  readonly rootPathList: readonly string[];
  readonly snapshots: Readonly<Record<string, { readonly isDirty?: boolean } | undefined>>;
  readonly markersShown: boolean;
  readonly indexingEnabled: boolean;
  readonly rowsByPath: ReadonlyMap<string, IndexedRow>;
  readonly activePath: string | null;
  readonly previewPath: string | null;
  readonly selectedPath: string | null;
  readonly busyRoots: ReadonlySet<string>;
  readonly editorPath: string | null;
  readonly activeSection: string | null;
}

export function rowLook(row: ExplorerRow, context: LookContext): RowLook {
  const { drag, roots, rootPathList, snapshots, markersShown, indexingEnabled, rowsByPath, activePath, previewPath, selectedPath, busyRoots, editorPath, activeSection } = context;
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
      return { selected: row.node.path === (selectedPath ?? activePath), dropState, reorderLine, showBadge: indexingEnabled && showsIndexBadge(row.node.path) && row.node.draftPath === undefined };
    case 'outline':
      return { selected: row.filePath === editorPath && row.entry.number === activeSection, dropState: null, reorderLine: null };
    case 'section': {
      const root = row.root === null ? null : roots.find((item) => item.path === row.root);
      return {
        selected: false,
        dropState,
        reorderLine,
        indexing: root !== null && root !== undefined && indexingEnabled && !row.unavailable ? { enabled: root.indexing === true, busy: busyRoots.has(root.path) } : null,
      };
    }
    default:
      return { selected: false, dropState, reorderLine };
  }
};
