import styles from './Previews.module.css';

export function Spinner() {
  return (
    <div className={styles.spinnerHost}>
      <div className={styles.spinner} role="status" aria-label="Loading" />
    </div>
  );
}

/** A view's failure: a centred title and the error text below it. */
export function PreviewError({ title, detail }: { readonly title: string; readonly detail: string }) {
  return (
    <div className={styles.notice} role="alert">
      <div className={styles.noticeTitle}>{title}</div>
      <div className={styles.detail}>{detail}</div>
    </div>
  );
}
