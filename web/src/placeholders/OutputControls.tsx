// The output controls of the fill dialog: the file name with its filled form and its errors, the
// output folder with the workspace roots as suggestions and the folder button, and the collision notice.

import { useEffect, useId, useState } from 'react';
import { Icon } from '../components/Icon';
import { system } from '../ipc/api';
import { placeholders as placeholdersApi } from '../ipc/api';
import { TARGET_EXISTS } from './outputNames';
import styles from './Placeholders.module.css';

export interface OutputControlsProps {
  readonly series: boolean;
  readonly name: string;
  readonly onNameChange: (name: string) => void;
  /** The filled name, or null while it is being computed. */
  readonly filledName: string | null;
  readonly folder: string;
  readonly onFolderChange: (folder: string) => void;
  readonly error: string | null;
  readonly disabled: boolean;
}

export function OutputControls(props: OutputControlsProps) {
  const listId = useId();
  const [roots, setRoots] = useState<string[]>([]);
  const [collision, setCollision] = useState<{ exists: boolean; suggestion: string | null }>({ exists: false, suggestion: null });

  useEffect(() => {
    system.listWorkspaceRoots().then(
      (answer) => setRoots(Array.isArray(answer) ? answer.map((root) => root.path) : []),
      () => setRoots([]),
    );
  }, []);

  const { series, error, filledName, folder } = props;
  useEffect(() => {
    setCollision({ exists: false, suggestion: null });
    if (series || error !== null || filledName === null) return undefined;
    let live = true;
    void (async () => {
      const exists = await placeholdersApi.targetExists(folder, filledName).catch(() => false);
      if (!live || exists !== true) return;
      const suggestion = await placeholdersApi.suggestUniqueFilename(folder, filledName).catch(() => null);
      if (live) setCollision({ exists: true, suggestion: typeof suggestion === 'string' && suggestion !== filledName ? suggestion : null });
    })();
    return () => {
      live = false;
    };
  }, [series, error, filledName, folder]);

  const pickFolder = async () => {
    try {
      const chosen = await placeholdersApi.pickOutputFolder(folder.trim() === '' ? null : folder);
      if (typeof chosen === 'string' && chosen !== '') props.onFolderChange(chosen);
    } catch (failure) {
      console.warn('[placeholders] folder dialog failed', failure);
    }
  };

  return (
    <div className={styles.section}>
      <label className={styles.section}>
        <span>{series ? 'File names' : 'File name'}</span>
        <input className={styles.input} value={props.name} disabled={props.disabled} onChange={(event) => props.onNameChange(event.target.value)} />
      </label>
      {filledName !== null && filledName !== props.name && (
        <span className={styles.muted} data-testid="filled-name">
          {series ? `First file: ${filledName}` : `→ ${filledName}`}
        </span>
      )}
      <div className={styles.section}>
        <span>Output folder</span>
        <span className={styles.inline}>
          <input className={styles.input} aria-label="Output folder" list={listId} value={folder} disabled={props.disabled} onChange={(event) => props.onFolderChange(event.target.value)} />
          <datalist id={listId}>
            {roots.map((root) => (
              <option key={root} value={root} />
            ))}
          </datalist>
          <button type="button" className={styles.pillButton} title="Pick folder…" aria-label="Pick folder" disabled={props.disabled} onClick={() => void pickFolder()}>
            <Icon name="folder-open" size={16} />
          </button>
        </span>
      </div>
      {error !== null && (
        <span className={styles.error} role="alert">
          {error}
        </span>
      )}
      {collision.exists && (
        <span className={styles.inline}>
          <span className={styles.error}>{TARGET_EXISTS}</span>
          {collision.suggestion !== null && (
            <button type="button" className={styles.linkButton} onClick={() => props.onNameChange(collision.suggestion!)}>
              {`Add suffix → ${collision.suggestion}`}
            </button>
          )}
        </span>
      )}
    </div>
  );
}
