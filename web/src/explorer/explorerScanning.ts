// When the Explorer scans the workspace: first once the page is idle, then for every change the
// back end reports (a new root opens its section), after files were dropped on the window and when
// indexing is switched in Settings; and the source pairs of each expanded folder once per scan.
// Indexing events read the documents again.

import { useEffect, useRef } from 'react';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { followIndexingEvents } from '../stores/indexingStatus';
import type { RootScan } from '../files/fileTree';
import { followWorkspaceChanges, useExplorerScan } from '../stores/explorerScan';
import { useExplorerStateStore } from './explorerStateStore';
import { useExplorerUi } from './explorerUiStore';

/**
 * `refreshCounter`: a positive change asks for a rescan; `newRoot`: a root added from outside the
 * panel, whose section opens; `scans`: the scans shown now.
 */
export function useExplorerScanning(refreshCounter: number, newRoot: string | null, scans: readonly RootScan[]): void {
  const folderStates = useExplorerStateStore((state) => state.folderStates);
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

  // Source pairs are asked for each expanded folder once per scan.
  useEffect(() => {
    const expanded = Object.keys(folderStates).filter((path) => folderStates[path]?.expanded === true);
    useExplorerScan.getState().loadSourcePairs(expanded);
  }, [folderStates, scans]);
}
