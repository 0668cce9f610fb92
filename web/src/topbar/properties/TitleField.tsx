// The file's title, its name without the extension: a new one renames the file when the field is
// left (or Enter pressed); a rename that fails puts the old name back.

import { useRef, useState } from 'react';
import { renameFile } from '../../ipc/files';
import { buildRenameTarget, getFileBasename } from '../../files/pathHelpers';
import { syncPathChange } from '../../documents/api';
import { useDocumentsStore } from '../../stores/documentsStore';
import styles from '../TopBar.module.css';

export function TitleField({ path, onPathChange }: { readonly path: string; readonly onPathChange: (path: string) => void }) {
  const [title, setTitle] = useState(getFileBasename(path));
  const lastTitle = useRef(getFileBasename(path));

  const rename = async () => {
    const name = title.trim();
    if (name === '' || name === lastTitle.current) return;
    lastTitle.current = name;
    const target = buildRenameTarget(path, name);
    if (target === path) return;
    try {
      await renameFile(path, target);
      syncPathChange(path, target);
      onPathChange(target);
      void useDocumentsStore.getState().fetchDocuments();
    } catch (error) {
      console.warn('Failed to rename file:', error);
      const base = getFileBasename(path);
      lastTitle.current = base;
      setTitle(base);
    }
  };

  return (
    <div className={styles.panelSection}>
      <input
        className={styles.titleField}
        aria-label="Title"
        placeholder={getFileBasename(path)}
        value={title}
        onChange={(event) => setTitle(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
        }}
        onBlur={() => void rename()}
      />
    </div>
  );
}
