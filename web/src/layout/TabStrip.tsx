// The strip of open tabs above the centre: each tab shows its label (in italics while it is the
// preview), a dot while it has unsaved changes, and a close button. A click selects the tab; a
// middle click or the close button runs the tab close flow.

import { useDocumentsStore } from '../stores/documentsStore';
import { getFilePathTooltip } from '../files/pathHelpers';
import { requestCloseTab } from '../saving/api';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { tabLabel } from '../documents/api';
import styles from './TabStrip.module.css';

export function TabStrip() {
  const openFiles = useOpenFilesStore((state) => state.openFiles);
  const previewPath = useOpenFilesStore((state) => state.previewPath);
  const selected = useDocumentsStore((state) => state.selectedPath);
  const snapshots = useTabSnapshotsStore((state) => state.snapshots);
  useVirtualDocumentsStore((state) => state.entries);
  if (openFiles.length === 0) return null;
  return (
    <div className={styles.strip} role="tablist" aria-label="Open documents">
      {openFiles.map((path) => {
        const label = tabLabel(path);
        const dirty = snapshots[path]?.isDirty === true;
        return (
          <div
            key={path}
            role="tab"
            tabIndex={0}
            aria-selected={path === selected}
            data-path={path}
            className={`${styles.tab} ${path === previewPath ? styles.preview : ''}`}
            title={getFilePathTooltip(path)}
            onClick={() => useDocumentsStore.getState().selectDocument(path)}
            onKeyDown={(event) => {
              if (event.key === 'Enter' || event.key === ' ') useDocumentsStore.getState().selectDocument(path);
            }}
            onAuxClick={(event) => {
              if (event.button === 1) void requestCloseTab(path);
            }}
          >
            <span className={styles.label}>{label}</span>
            {dirty && (
              <span className={styles.dirty} aria-label="Unsaved changes">
                •
              </span>
            )}
            <button
              type="button"
              className={styles.close}
              aria-label={`Close ${label}`}
              title="Close"
              onClick={(event) => {
                event.stopPropagation();
                void requestCloseTab(path);
              }}
            >
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}
