// The Explorer follows the active document: its folders open; with "Open Files" collapsed its root
// section opens too, its outline expands and the tree scrolls to it. A row asked to be scrolled to
// is brought into view.

import { useEffect, useRef, type RefObject } from 'react';
import type { WorkspaceRoot } from '../ipc/types';
import { ancestorFolders } from '../files/fileTree';
import { findOwningRoot } from '../files/roots';
import type { ExplorerRow } from './explorerRows';
import { useExplorerStateStore } from './explorerStateStore';
import { OPEN_SECTION, rootSectionKey, useExplorerUi } from './explorerUiStore';

export function useRevealActive(activePath: string | null, roots: readonly WorkspaceRoot[], rows: readonly ExplorerRow[], offsets: readonly number[], scroller: RefObject<HTMLDivElement | null>): void {
  const scrollRequest = useExplorerUi((state) => state.scrollRequest);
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
    if (scrollRequest === null || scroller.current === null) return;
    const index = rows.findIndex((row) => row.key === scrollRequest.key);
    if (index === -1) return;
    const top = offsets[index]!;
    const element = scroller.current;
    if (top < element.scrollTop || top + 26 > element.scrollTop + element.clientHeight) element.scrollTop = Math.max(0, top - element.clientHeight / 3);
  }, [scrollRequest, rows, offsets]);
}
