// The line under a result card whose batch run left sections failed, with the button that runs
// them again (and cancels that retry while it goes).

import { useState } from 'react';
import type { ChatEntry } from '../../chat/api';
import { ostrels as ostrelsApi } from '../../ipc/api';
import { retryLine, retryableToken } from './partialSummary';
import { retryFailedSections } from './retryFailedSections';
import styles from './Batch.module.css';

export function RetryControl({ entry, documentId }: { readonly entry: ChatEntry; readonly documentId: string }) {
  const [runningId, setRunningId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const token = retryableToken(entry.batchRetry);
  if (token === null) return null;

  const retry = async () => {
    const executionId = crypto.randomUUID();
    setError(null);
    setRunningId(executionId);
    try {
      const answer = await retryFailedSections(documentId, entry.id, executionId);
      if (!answer.ok && answer.error !== undefined) setError(answer.error);
    } finally {
      setRunningId(null);
    }
  };
  const cancel = () => {
    if (runningId !== null) ostrelsApi.cancelBatch(runningId).catch(() => undefined);
  };

  return (
    <div className={styles.retry} data-testid="batch-retry">
      <span>{retryLine(token)}</span>
      {runningId === null ? (
        <button type="button" className={styles.button} onClick={() => void retry()}>
          Retry failed sections
        </button>
      ) : (
        <button type="button" className={styles.button} onClick={cancel}>
          Cancel
        </button>
      )}
      {error !== null && (
        <span className={styles.error} role="alert">
          {error}
        </span>
      )}
    </div>
  );
}
