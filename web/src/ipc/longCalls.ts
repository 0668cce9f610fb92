// The calls that may take minutes (imports, previews, exports, model calls) and the limiter that
// keeps at most two of them in flight. A browser opens at most six connections to one host and the
// event stream holds one: with every other connection taken by a long call, a save would wait
// for one of them to end. Two in flight leave the page's short calls connections to spare.

/** Commands whose answer may take minutes; every other command is short. */
export const LONG_CALLS: ReadonlySet<string> = new Set([
  'bootstrap_document_memory',
  'chat',
  'chat_document_with_tools',
  'classify_imported_document',
  'convert_for_import',
  'convert_to_html_preview',
  'execute_ostrel_batch',
  'export_to_html',
  'export_to_pdf',
  'generate_inline_insert',
  'generate_ostrel_template',
  'remediate_fragment',
  'retry_ostrel_batch',
]);

export const MOST_LONG_CALLS_IN_FLIGHT = 2;

function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

/**
 * Runs tasks with at most `most` of them running at once; the others wait in the order they came.
 * A waiting task whose signal aborts leaves the line at once, without running, and rejects with
 * an AbortError, as its request would.
 */
export class CallLimiter {
  private m_running = 0;
  private readonly m_waiting: Array<() => void> = [];

  constructor(private readonly m_most: number) {}

  get running(): number {
    return this.m_running;
  }

  get waiting(): number {
    return this.m_waiting.length;
  }

  async run<T>(task: () => Promise<T>, signal?: AbortSignal): Promise<T> {
    await this.turn(signal);
    try {
      return await task();
    } finally {
      this.m_running -= 1;
      this.m_waiting.shift()?.();
    }
  }

  private turn(signal?: AbortSignal): Promise<void> {
    if (signal?.aborted === true) return Promise.reject(abortError());
    if (this.m_running < this.m_most) {
      this.m_running += 1;
      return Promise.resolve();
    }
    return new Promise<void>((resolve, reject) => {
      const start = (): void => {
        signal?.removeEventListener('abort', leave);
        this.m_running += 1;
        resolve();
      };
      const leave = (): void => {
        const at = this.m_waiting.indexOf(start);
        if (at >= 0) this.m_waiting.splice(at, 1);
        reject(abortError());
      };
      signal?.addEventListener('abort', leave, { once: true });
      this.m_waiting.push(start);
    });
  }
}
