// A local-storage writer that gathers a burst of changes into one write: 500 ms after the last
// change, and never later than 2 s after the first unwritten one. The pending value is written at
// once when the page goes away. A write the storage refuses (its quota is a few MB per origin) is
// reported and dropped; the next change writes the whole value again.

export interface WriterOptions {
  readonly storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  readonly target?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  readonly onWriteFailed?: (error: unknown) => void;
  readonly onWritten?: () => void;
  readonly delayMs?: number;
  readonly maxWaitMs?: number;
}

export interface DebouncedWriter {
  /** Remembers the value (or the function that makes it at write time) for `key`. */
  setItem(key: string, value: string | (() => string)): void;
  getItem(key: string): string | null;
  removeItem(key: string): void;
  flush(): void;
  dispose(): void;
}

export const WRITE_DELAY_MS = 500;
export const WRITE_MAX_WAIT_MS = 2000;

export function createDebouncedWriter(options: WriterOptions): DebouncedWriter {
  const delay = options.delayMs ?? WRITE_DELAY_MS;
  const maxWait = options.maxWaitMs ?? WRITE_MAX_WAIT_MS;
  let pending: { key: string; value: string | (() => string) } | null = null;
  let delayTimer: ReturnType<typeof setTimeout> | null = null;
  let maxTimer: ReturnType<typeof setTimeout> | null = null;

  const cancelTimers = () => {
    if (delayTimer !== null) clearTimeout(delayTimer);
    if (maxTimer !== null) clearTimeout(maxTimer);
    delayTimer = null;
    maxTimer = null;
  };

  const valueOf = (value: string | (() => string)) => (typeof value === 'function' ? value() : value);

  const flush = () => {
    cancelTimers();
    const item = pending;
    pending = null;
    if (item === null || options.storage === null) return;
    try {
      options.storage.setItem(item.key, valueOf(item.value));
      options.onWritten?.();
    } catch (error) {
      options.onWriteFailed?.(error);
    }
  };

  const onLeave = () => flush();
  options.target?.addEventListener('beforeunload', onLeave);
  options.target?.addEventListener('pagehide', onLeave);

  return {
    setItem: (key, value) => {
      if (pending !== null && pending.key !== key) flush();
      pending = { key, value };
      if (delayTimer !== null) clearTimeout(delayTimer);
      delayTimer = setTimeout(flush, delay);
      maxTimer ??= setTimeout(flush, maxWait);
    },
    getItem: (key) => {
      if (pending !== null && pending.key === key) return valueOf(pending.value);
      try {
        return options.storage?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    removeItem: (key) => {
      if (pending !== null && pending.key === key) {
        pending = null;
        cancelTimers();
      }
      try {
        options.storage?.removeItem(key);
      } catch (error) {
        options.onWriteFailed?.(error);
      }
    },
    flush,
    dispose: () => {
      flush();
      options.target?.removeEventListener('beforeunload', onLeave);
      options.target?.removeEventListener('pagehide', onLeave);
    },
  };
}
