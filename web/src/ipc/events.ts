// One registry of event listeners, fed by whichever transport the page runs on.

export type EventHandler<T = unknown> = (payload: T) => void;
export type Unlisten = () => void;

/** Listeners by event name. Dispatch calls each handler on its own so one that throws spares the rest. */
export class EventHub {
  private readonly m_handlers = new Map<string, Set<EventHandler>>();

  /** Adds a handler; the returned function removes it (calling it twice is harmless). */
  listen<T>(event: string, handler: EventHandler<T>): Unlisten {
    let set = this.m_handlers.get(event);
    if (set === undefined) {
      set = new Set();
      this.m_handlers.set(event, set);
    }
    const entry = handler as EventHandler;
    set.add(entry);
    return () => {
      const current = this.m_handlers.get(event);
      if (current === undefined) return;
      current.delete(entry);
      if (current.size === 0) this.m_handlers.delete(event);
    };
  }

  /** Calls every handler of `event` with `payload`; a throwing handler is logged and skipped. */
  dispatch(event: string, payload: unknown): void {
    const set = this.m_handlers.get(event);
    if (set === undefined) return;
    for (const handler of [...set]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`[ipc] listener of ${event} failed`, error);
      }
    }
  }

  /** Whether any handler listens at all. */
  any(): boolean {
    return this.m_handlers.size > 0;
  }

  /** Whether any handler listens to `event`. */
  has(event: string): boolean {
    return (this.m_handlers.get(event)?.size ?? 0) > 0;
  }
}

/**
 * Decodes one server-sent message of the bridge: `{"event": name, "payload": any}`. Answers null for
 * anything else, which the caller drops.
 */
export function decodeBridgeEvent(data: string): { event: string; payload: unknown } | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return null;
  }
  if (parsed === null || typeof parsed !== 'object') return null;
  const record = parsed as Record<string, unknown>;
  if (typeof record.event !== 'string') return null;
  return { event: record.event, payload: record.payload ?? null };
}
