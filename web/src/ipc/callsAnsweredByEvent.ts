// The page's long calls on the bridge that hold no connection while they run (longCalls.ts): each
// is sent with an id of its own and the page's, accepted at once (202), and its answer is asked for
// once the event stream says "bridge:answered" {"call": id} (an ask while it still runs is answered
// 202 again). This keeps what the page waits for: the calls sent, which of them the back end took,
// and each one's wakes, counted, so that a wake that comes while an ask is on its way is not lost.

import { IpcError } from './answer';

function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

/** A new id for a call or a page. */
export function newCallId(): string {
  return crypto.randomUUID();
}

interface Waiting {
  readonly command: string;
  wakes: number;
  accepted: boolean;
  failure: { error: unknown } | null;
  /** The pending next() of the call, when one waits. */
  resume: (() => void) | null;
}

export class CallsAnsweredByEvent {
  private readonly m_waiting = new Map<string, Waiting>();

  /** How many calls wait. */
  get size(): number {
    return this.m_waiting.size;
  }

  /** `call` of `command` is about to be sent: a wake may come before its acceptance. */
  begin(call: string, command: string): void {
    this.m_waiting.set(call, { command, wakes: 0, accepted: false, failure: null, resume: null });
  }

  /** The back end took `call` (202). */
  accepted(call: string): void {
    const waiting = this.m_waiting.get(call);
    if (waiting !== undefined) waiting.accepted = true;
  }

  /** `call`'s answer may be there: ask for it. */
  wake(call: string): void {
    const waiting = this.m_waiting.get(call);
    if (waiting === undefined) return;
    waiting.wakes += 1;
    waiting.resume?.();
  }

  /**
   * Resolves with the wakes of `call` once they are more than `seen`; rejects with an AbortError
   * once `signal` aborts, and with the call's error once `failAll` was called.
   */
  next(call: string, seen: number, signal?: AbortSignal): Promise<number> {
    const waiting = this.m_waiting.get(call);
    if (waiting === undefined) return Promise.reject(abortError());
    return new Promise<number>((resolve, reject) => {
      const settle = (): void => {
        waiting.resume = null;
        if (signal?.aborted === true) reject(abortError());
        else if (waiting.failure !== null) reject(waiting.failure.error);
        else if (waiting.wakes > seen) resolve(waiting.wakes);
        else {
          waiting.resume = settle;
          return;
        }
        signal?.removeEventListener('abort', settle);
      };
      signal?.addEventListener('abort', settle);
      settle();
    });
  }

  /** Nothing waits for `call` any more. */
  forget(call: string): void {
    this.m_waiting.delete(call);
  }

  /** The calls the back end took whose answers are still waited for. */
  acceptedCalls(): string[] {
    return [...this.m_waiting].filter(([, waiting]) => waiting.accepted).map(([call]) => call);
  }

  /** Every waiting call fails with `text` (the page's own sentence for how it stands with the back end). */
  failAll(status: number, text: string): void {
    for (const waiting of this.m_waiting.values()) {
      waiting.failure = { error: new IpcError(waiting.command, status, text) };
      waiting.resume?.();
    }
  }
}
