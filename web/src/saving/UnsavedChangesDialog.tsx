// The unsaved-changes dialog: "Save", "Don't Save" and "Cancel". Enter answers Save; Escape and a
// press outside answer Cancel.

import { useEffect, useId, useRef } from 'react';
import { createPortal } from 'react-dom';
import { trapTab } from '../components/focusTrap';
import styles from '../dialogs/Dialog.module.css';
import { answerUnsavedChanges, unsavedVerb, useUnsavedChangesStore } from './unsavedChangesStore';

export function UnsavedChangesDialog() {
  const open = useUnsavedChangesStore((state) => state.open);
  const name = useUnsavedChangesStore((state) => state.name);
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement | null>(null);
  const saveRef = useRef<HTMLButtonElement | null>(null);

  useEffect(() => {
    if (!open) return undefined;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    saveRef.current?.focus();
    return () => {
      if (previous !== null && previous.isConnected) previous.focus();
    };
  }, [open]);

  if (!open) return null;
  return createPortal(
    <div
      className={styles.backdrop}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) answerUnsavedChanges('cancel');
      }}
    >
      <div
        ref={boxRef}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={styles.box}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            answerUnsavedChanges('cancel');
          } else if (event.key === 'Enter' && !(event.target instanceof HTMLButtonElement)) {
            event.preventDefault();
            answerUnsavedChanges('save');
          } else {
            trapTab(event, boxRef.current);
          }
        }}
      >
        <h2 id={titleId} className={styles.title}>
          Unsaved Changes
        </h2>
        <div className={styles.message}>
          <strong>{name}</strong> {unsavedVerb(name)} unsaved changes. Save before closing?
        </div>
        <div className={styles.actions}>
          <button type="button" className={styles.secondary} onClick={() => answerUnsavedChanges('cancel')}>
            Cancel
          </button>
          <button type="button" className={styles.secondary} onClick={() => answerUnsavedChanges('discard')}>
            Don&apos;t Save
          </button>
          <button ref={saveRef} type="button" className={styles.primary} onClick={() => answerUnsavedChanges('save')}>
            Save
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
