// The confirmation dialog's view, also used by prompts that must not be dismissed by a click outside.

import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { trapTab } from '../components/focusTrap';
import styles from './Dialog.module.css';

export interface ConfirmDialogProps {
  readonly title: string;
  readonly message?: ReactNode;
  readonly confirmLabel?: string;
  readonly cancelLabel?: string;
  readonly destructive?: boolean;
  readonly busy?: boolean;
  /** Whether a press on the dimmed backdrop cancels (true by default). */
  readonly dismissOnBackdrop?: boolean;
  /** Whether Escape cancels (true by default). */
  readonly dismissOnEscape?: boolean;
  readonly onConfirm: () => void;
  readonly onCancel: () => void;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  const { title, message, confirmLabel = 'OK', cancelLabel = 'Cancel', destructive = false, busy = false, dismissOnBackdrop = true, dismissOnEscape = true, onConfirm, onCancel } = props;
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement | null>(null);
  const confirmRef = useRef<HTMLButtonElement | null>(null);
  const cancelRef = useRef<HTMLButtonElement | null>(null);

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (destructive ? cancelRef.current : confirmRef.current)?.focus();
    return () => {
      if (previous !== null && previous.isConnected) previous.focus();
    };
  }, [destructive]);

  return createPortal(
    <div
      className={styles.backdrop}
      data-testid="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && dismissOnBackdrop) onCancel();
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
            if (dismissOnEscape) onCancel();
            return;
          }
          trapTab(event, boxRef.current);
        }}
      >
        <h2 id={titleId} className={styles.title}>
          {title}
        </h2>
        {message !== undefined && <div className={styles.message}>{message}</div>}
        <div className={styles.actions}>
          <button ref={cancelRef} type="button" className={styles.secondary} onClick={onCancel}>
            {cancelLabel}
          </button>
          <button
            ref={confirmRef}
            type="button"
            className={destructive ? styles.danger : styles.primary}
            aria-busy={busy || undefined}
            onClick={() => {
              if (!busy) onConfirm();
            }}
          >
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
