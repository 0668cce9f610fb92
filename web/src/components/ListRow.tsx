import type { ReactNode } from 'react';
import styles from './Small.module.css';

export interface ListRowProps {
  readonly title: ReactNode;
  readonly leading?: ReactNode;
  readonly titleTrailing?: ReactNode;
  readonly meta?: ReactNode;
  readonly action?: ReactNode;
  readonly footer?: ReactNode;
  readonly onClick?: () => void;
  readonly 'aria-label'?: string;
}

/** A row of a list: a button when it can be clicked, else a plain block. */
export function ListRow({ title, leading, titleTrailing, meta, action, footer, onClick, 'aria-label': label }: ListRowProps) {
  const content = (
    <>
      <div className={styles.rowMain}>
        {leading !== undefined && <div className={styles.rowLeading}>{leading}</div>}
        <div className={styles.rowText}>
          <div className={styles.rowTitle}>
            {title}
            {titleTrailing}
          </div>
          {meta !== undefined && <div className={styles.rowMeta}>{meta}</div>}
        </div>
        {action !== undefined && <div className={styles.rowAction}>{action}</div>}
      </div>
      {footer !== undefined && <div className={styles.rowFooter}>{footer}</div>}
    </>
  );
  if (onClick !== undefined) {
    return (
      <button type="button" className={`${styles.row} ${styles.rowButton}`} onClick={onClick} aria-label={label}>
        {content}
      </button>
    );
  }
  return (
    <div className={styles.row} aria-label={label}>
      {content}
    </div>
  );
}
