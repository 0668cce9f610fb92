// The left panel: the workspace folders. The full Explorer fills this region.

import { useEffect } from 'react';
import { Icon } from '../components/Icon';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { getFileLabel } from '../files/pathHelpers';
import styles from './MainLayout.module.css';

export function Sidebar() {
  const roots = useWorkspaceRootsStore((state) => state.roots);
  const loaded = useWorkspaceRootsStore((state) => state.loaded);

  useEffect(() => {
    useWorkspaceRootsStore
      .getState()
      .refreshRoots()
      .catch((error: unknown) => console.warn('[Explorer] listing workspace folders failed:', error));
  }, []);

  return (
    <>
      <div className={styles.sectionTitle}>Workspace</div>
      {loaded && roots.length === 0 && <p className={styles.muted}>No workspace folders yet.</p>}
      <ul className={styles.rootList}>
        {roots.map((root) => (
          <li key={root.path} className={styles.rootItem} title={root.path}>
            <Icon name="folder" size={16} tint />
            {getFileLabel(root.path)}
          </li>
        ))}
      </ul>
    </>
  );
}
