// The document properties panel, opened from the top bar's title: for a draft its title, for a
// file what the back end keeps in the document's front matter (title by renaming the file,
// description, tags, custom properties, the playbook exceptions and the AI memory) and the file's
// details (properties/). Every edit goes to the file at once; a description being typed is
// written when the panel closes rather than dropped.

import { useCallback, useEffect, useRef, useState } from 'react';
import { buildVirtualSaveName } from '../files/pathHelpers';
import { isVirtualPath } from '../files/fileKinds';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { draftAutosave } from '../documents/api';
import { saveDraftAsFile } from '../saving/api';
import { FileProperties } from './properties/FileProperties';
import styles from './TopBar.module.css';

export interface PropertiesPanelProps {
  readonly path: string;
  readonly onClose: () => void;
  /** The title button, whose presses do not count as outside the panel. */
  readonly anchor: HTMLElement | null;
}

function DraftTitle({ path, onClose }: { readonly path: string; readonly onClose: () => void }) {
  const entry = useVirtualDocumentsStore((state) => state.entries[path]);
  const inputRef = useRef<HTMLInputElement | null>(null);
  useEffect(() => inputRef.current?.select(), []);
  if (entry === undefined) return null;
  return (
    <div className={styles.panelSection}>
      <input
        ref={inputRef}
        className={styles.titleField}
        aria-label="Title"
        placeholder="Untitled"
        value={entry.title}
        onChange={(event) => {
          useVirtualDocumentsStore.getState().setTitle(path, event.target.value);
          draftAutosave.notifyMetaChange(path);
        }}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          const name = buildVirtualSaveName(entry.title.trim(), entry.extension || '.md');
          onClose();
          void saveDraftAsFile(path, name === '' ? undefined : name);
        }}
      />
      <p className={styles.note}>Renaming keeps it a draft · Enter to save to disk.</p>
    </div>
  );
}

export function PropertiesPanel({ path, onClose, anchor }: PropertiesPanelProps) {
  const panelRef = useRef<HTMLDivElement | null>(null);
  const [currentPath, setCurrentPath] = useState(path);
  const closing = useRef<(() => void) | null>(null);
  useEffect(() => setCurrentPath(path), [path]);

  const close = useCallback(() => {
    closing.current?.();
    onClose();
  }, [onClose]);

  useEffect(() => {
    // Registered after the press that opened the panel, so that press never closes it.
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target === null || panelRef.current?.contains(target) === true || anchor?.contains(target) === true) return;
      close();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) close();
    };
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [anchor, close]);

  return (
    <div ref={panelRef} className={styles.panel} role="dialog" aria-label="Document properties" data-testid="properties-panel">
      {isVirtualPath(currentPath) ? (
        <DraftTitle path={currentPath} onClose={close} />
      ) : (
        <FileProperties key={currentPath} path={currentPath} onPathChange={setCurrentPath} closing={closing} />
      )}
    </div>
  );
}
