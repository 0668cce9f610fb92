// The text a failure came with, under a disclosure below the sentence that says what failed.

import styles from './Small.module.css';

export function FailureDetail({ detail }: { readonly detail: string | null | undefined }) {
  if (detail === null || detail === undefined || detail === '') return null;
  return (
    <details className={styles.failureDetail}>
      <summary>Details</summary>
      <pre>{detail}</pre>
    </details>
  );
}
