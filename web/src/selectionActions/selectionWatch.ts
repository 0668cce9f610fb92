// The selection's status while an Ostrel runs on it. Started when the run is asked for; a run that is
// not busy within 8000 ms flashes the error state, cleared 1200 ms later. A run that becomes busy
// keeps the selection loading; when it ends the status clears at once, or after an error flashes first.

export const START_WAIT_MS = 8000;
export const ERROR_CLEAR_MS = 1200;

export type SelectionStatus = 'loading' | 'error' | null;

export interface SelectionWatchOptions {
  /** Whether this editor's run is busy (running, or waiting in its variables dialog). */
  readonly isBusy: () => boolean;
  readonly setStatus: (status: SelectionStatus) => void;
}

export interface SelectionWatch {
  start(): void;
  /** The run became busy. */
  busy(): void;
  /** The run ended, with or without an error. */
  ended(failed: boolean): void;
  dispose(): void;
}

export function createSelectionWatch({ isBusy, setStatus }: SelectionWatchOptions): SelectionWatch {
  let seenBusy = false;
  let startTimer: ReturnType<typeof setTimeout> | null = null;
  let clearTimer: ReturnType<typeof setTimeout> | null = null;

  const cancelStart = () => {
    if (startTimer !== null) clearTimeout(startTimer);
    startTimer = null;
  };
  /** Cancels a pending clear; answers whether one was pending (the status shows the error then). */
  const cancelClear = () => {
    const pending = clearTimer !== null;
    if (clearTimer !== null) clearTimeout(clearTimer);
    clearTimer = null;
    return pending;
  };
  const flashError = () => {
    setStatus('error');
    cancelClear();
    clearTimer = setTimeout(() => {
      clearTimer = null;
      setStatus(null);
    }, ERROR_CLEAR_MS);
  };

  return {
    start: () => {
      cancelClear();
      if (isBusy()) return;
      cancelStart();
      startTimer = setTimeout(() => {
        startTimer = null;
        if (seenBusy) return;
        if (isBusy()) {
          seenBusy = true;
          return;
        }
        flashError();
      }, START_WAIT_MS);
    },
    busy: () => {
      seenBusy = true;
      cancelStart();
      if (cancelClear()) setStatus('loading');
    },
    ended: (failed) => {
      if (!seenBusy) return;
      seenBusy = false;
      if (failed) flashError();
      else {
        cancelClear();
        setStatus(null);
      }
    },
    dispose: () => {
      cancelStart();
      cancelClear();
    },
  };
}
