// The indexing figures of the activity line: the queue's pending and processing counts, read once
// and then taken from every "indexing:stats" event, and whether the last "indexing:progress" event
// says documents are being processed (forgotten 3 s after a finished or failed run).

import { useEffect, useState } from 'react';
import { indexing } from '../ipc/api';
import { listen } from '../ipc/client';

export interface IndexingFigures {
  readonly pending: number;
  readonly processing: number;
  readonly progressProcessing: boolean;
}

const PROGRESS_FORGET_MS = 3_000;
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

export function useIndexingFigures(): IndexingFigures {
  const [queue, setQueue] = useState({ pending: 0, processing: 0 });
  const [progressStatus, setProgressStatus] = useState<string | null>(null);

  useEffect(() => {
    let alive = true;
    let forget: ReturnType<typeof setTimeout> | undefined;
    indexing.getQueueStats().then(
      (stats) => {
        const record = (stats ?? {}) as { pending?: unknown; processing?: unknown };
        if (alive) setQueue({ pending: count(record.pending), processing: count(record.processing) });
      },
      (error: unknown) => console.warn('[StatusBar] queue figures unavailable:', error),
    );
    const stopStats = listen<{ queuePending?: unknown; queueProcessing?: unknown }>('indexing:stats', (payload) => {
      setQueue({ pending: count(payload?.queuePending), processing: count(payload?.queueProcessing) });
    });
    const stopProgress = listen<{ status?: unknown }>('indexing:progress', (payload) => {
      clearTimeout(forget);
      const status = typeof payload?.status === 'string' ? payload.status : null;
      setProgressStatus(status);
      if (status === 'completed' || status === 'failed') forget = setTimeout(() => setProgressStatus(null), PROGRESS_FORGET_MS);
    });
    return () => {
      alive = false;
      clearTimeout(forget);
      stopStats();
      stopProgress();
    };
  }, []);

  return { ...queue, progressProcessing: progressStatus === 'processing' };
}
