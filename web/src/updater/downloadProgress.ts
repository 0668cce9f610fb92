// Turns the download's events into the share shown: the total from the start event (0 when the
// server gave no length), the count of bytes so far, and the share when the total is known.

import type { DownloadEvent } from './updaterShell';

export interface ProgressCount {
  readonly total: number;
  readonly received: number;
  /** The share from 0 to 1, or null while it cannot be computed. */
  readonly progress: number | null;
}

export const NO_PROGRESS: ProgressCount = { total: 0, received: 0, progress: 0 };

export function advanceProgress(count: ProgressCount, event: DownloadEvent): ProgressCount {
  switch (event.event) {
    case 'Started':
      return { total: event.data.contentLength ?? 0, received: 0, progress: 0 };
    case 'Progress': {
      const received = count.received + event.data.chunkLength;
      return { total: count.total, received, progress: count.total > 0 ? Math.min(1, received / count.total) : count.progress };
    }
    case 'Finished':
      return { ...count, progress: 1 };
  }
}
