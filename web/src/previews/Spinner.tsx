import type { ReactNode } from 'react';
import styles from './Previews.module.css';

/** A view at work: the spinner, with what it does and its Cancel when it has them. */
export function Spinner({ label, onCancel }: { readonly label?: string; readonly onCancel?: () => void }) {
  return (
    <div className={styles.spinnerHost}>
      <div className={styles.spinner} role="status" aria-label="Loading" />
      {label !== undefined && <div className={styles.detail}>{label}</div>}
      {onCancel !== undefined && (
        <button type="button" className={styles.revealButton} onClick={onCancel}>
          Cancel
        </button>
      )}
    </div>
  );
}

/** A view's failure: a centred title, the error text below it, and what the user may do then. */
export function PreviewError({ title, detail, children }: { readonly title: string; readonly detail: string; readonly children?: ReactNode }) {
  return (
    <div className={styles.notice} role="alert">
      <div className={styles.noticeTitle}>{title}</div>
      <div className={styles.detail}>{detail}</div>
      {children}
    </div>
  );
}
