// Follows the window's file-drag events: the preview card while dragging, the drop handling on drop.

import { useEffect, useState } from 'react';
import { importAsDraft } from '../conversion/api';
import { useVirtualDocumentsStore, virtualLabel } from '../stores/virtualDocumentsStore';
import { toast } from 'sonner';
import { onWindowDrag } from '../ipc/shell';
import { checkPathsAreDirectories, copyExternalFile, indexFile } from '../ipc/files';
import { system } from '../ipc/api';
import { lastSegment } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { openPaths } from '../stores/documentActions';
import { dragPreview, type DragPreview, type DropZone } from './dragPreview';
import { DropDeduplicator, handleWindowDrop, type DropServices } from './windowDrops';

function zoneAt(x: number, y: number): DropZone {
  const element = document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-drop-zone]');
  const zone = element?.dataset.dropZone;
  if (zone === 'explorer') {
    const folder = document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-drop-folder]')?.dataset.dropFolder ?? null;
    return { kind: 'explorer', targetFolder: folder };
  }
  if (zone === 'editor') return { kind: 'editor' };
  return { kind: 'none' };
}

const services = (refreshExplorer: (root: string | null) => void): DropServices => ({
  checkPathsAreDirectories,
  addWorkspaceRoot: (path) => system.addWorkspaceRoot(path),
  listWorkspaceRoots: async () => {
    await useWorkspaceRootsStore.getState().refreshRoots();
    return useWorkspaceRootsStore.getState().roots.map((root) => root.path);
  },
  copyExternalFile,
  importAsDraft: async (sourcePath, targetFolder) => {
    const path = await importAsDraft(sourcePath, targetFolder);
    const entry = useVirtualDocumentsStore.getState().getEntry(path);
    return { path, label: entry === undefined ? lastSegment(sourcePath) : virtualLabel(entry) };
  },
  indexFile,
  refetchDocuments: () => void useDocumentsStore.getState().fetchDocuments(),
  refreshExplorer,
  openPath: (path) => openPaths([path]),
  activePath: () => useDocumentsStore.getState().selectedPath,
  insertImages: (hostPath, srcs) => {
    const event = new CustomEvent<{ hostPath: string; srcs: string[]; handled: boolean }>('ostrel:insert-images', {
      detail: { hostPath, srcs, handled: false },
    });
    window.dispatchEvent(event);
    return event.detail.handled;
  },
  toasts: { success: (m) => toast.success(m), info: (m) => toast.info(m), warning: (m) => toast.warning(m), error: (m) => toast.error(m) },
});

export interface DragState {
  readonly preview: DragPreview;
  readonly x: number;
  readonly y: number;
}

export function useWindowDrops(refreshExplorer: (root: string | null) => void): DragState | null {
  const [drag, setDrag] = useState<DragState | null>(null);
  useEffect(() => {
    const dedupe = new DropDeduplicator();
    return onWindowDrag((kind, payload) => {
      const { x, y } = payload.position;
      if (kind === 'leave') {
        setDrag(null);
        return;
      }
      const zone = zoneAt(x, y);
      if (kind === 'drop') {
        setDrag(null);
        if (dedupe.accept(payload.paths, Date.now())) void handleWindowDrop(payload.paths, zone, services(refreshExplorer));
        return;
      }
      const rootsState = useWorkspaceRootsStore.getState();
      const roots = rootsState.loaded ? rootsState.roots.map((root) => root.path) : null;
      setDrag({ preview: dragPreview({ paths: payload.paths, zone, roots }), x, y });
    });
  }, [refreshExplorer]);
  return drag;
}
