// The bridge beneath `invoke` and `listen`.
//
// The page runs on one of two transports, told apart by the address it was loaded from:
// - native: the desktop window serves the page at "ostrel-app://app/index.html"; a call is a POST to
//   "/ipc/<command>" on that origin, and the back end delivers events by calling
//   `window.__ostrelEmit(name, payload)`.
// - bridge: `ostrel serve` serves the page on http://127.0.0.1:<port>; every call carries the per-run
//   token in "x-ostrel-token", and events arrive as server-sent events on "/events?token=<token>",
//   each message `{"event": name, "payload": any}`.
// Answers are the same on both (see answer.ts).

import { decodeAnswer, IpcError } from './answer';
import { takeBridgeToken } from './bridgeToken';
import { decodeBridgeEvent, EventHub, type EventHandler, type Unlisten } from './events';

export type TransportKind = 'native' | 'bridge';

/** Bytes sent as the whole request body, in place of a JSON argument object. */
export type RawBody = Uint8Array | ArrayBuffer | Blob;

export interface InvokeOptions {
  /** Extra request headers (for raw bodies, e.g. "x-attachment-mime"). */
  readonly headers?: Readonly<Record<string, string>>;
  /** Lets the request outlive the page (used for flushes on page hide; bodies up to 64 KB). */
  readonly keepalive?: boolean;
  readonly signal?: AbortSignal;
}

export type FetchFunction = (input: string, init: RequestInit) => Promise<Response>;

export interface IpcClientOptions {
  readonly kind: TransportKind;
  /** The bridge token; ignored by the native transport. */
  readonly token: string | null;
  readonly fetch: FetchFunction;
  /** Opens the bridge's event stream; absent where there is none (tests, the native window). */
  readonly openEventStream?: (url: string) => EventSourceLike;
}

/** The part of `EventSource` the client uses. */
export interface EventSourceLike {
  onmessage: ((message: MessageEvent<string>) => void) | null;
  close(): void;
}

/** Whether `value` is sent as raw bytes rather than as a JSON argument object. */
export function isRawBody(value: unknown): value is RawBody {
  return (
    value instanceof Uint8Array ||
    value instanceof ArrayBuffer ||
    (typeof Blob !== 'undefined' && value instanceof Blob)
  );
}

/** The path of a command's endpoint; names with ":" or "|" (shell operations) are escaped. */
export function commandPath(command: string): string {
  return `/ipc/${encodeURIComponent(command)}`;
}

/** The transport for the page's address. */
export function detectTransport(protocol: string): TransportKind {
  return protocol === 'ostrel-app:' ? 'native' : 'bridge';
}

export class IpcClient {
  private readonly m_options: IpcClientOptions;
  private readonly m_hub = new EventHub();
  private m_stream: EventSourceLike | null = null;

  constructor(options: IpcClientOptions) {
    this.m_options = options;
  }

  get kind(): TransportKind {
    return this.m_options.kind;
  }

  /**
   * Sends one command with its argument object (or raw bytes) and resolves with the decoded result.
   * Rejects with an `IpcError` carrying the back end's text, or a text naming the command when the
   * request itself could not be made.
   */
  async invoke<T = unknown>(command: string, args: object | RawBody = {}, options: InvokeOptions = {}): Promise<T> {
    const headers: Record<string, string> = {};
    let body: BodyInit;
    if (isRawBody(args)) {
      headers['content-type'] = 'application/octet-stream';
      body = args as BodyInit;
    } else {
      headers['content-type'] = 'application/json';
      body = JSON.stringify(args);
    }
    if (this.m_options.kind === 'bridge' && this.m_options.token !== null) {
      headers['x-ostrel-token'] = this.m_options.token;
    }
    if (options.headers !== undefined) Object.assign(headers, options.headers);

    const init: RequestInit = { method: 'POST', headers, body };
    if (options.keepalive === true) init.keepalive = true;
    if (options.signal !== undefined) init.signal = options.signal;

    let response: Response;
    try {
      response = await this.m_options.fetch(commandPath(command), init);
    } catch (error) {
      if (error instanceof DOMException && error.name === 'AbortError') throw error;
      throw new IpcError(command, 0, `Could not reach the application to run ${command}.`);
    }
    if (response.ok && response.headers.get('content-type') === 'application/octet-stream') {
      // A byte answer comes as the body itself.
      return new Uint8Array(await response.arrayBuffer()) as T;
    }
    const text = await response.text();
    return decodeAnswer(command, response.status, text) as T;
  }

  /** Calls `handler` with each payload of `event` until the returned function is called. */
  listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten {
    this.ensureEventStream();
    return this.m_hub.listen(event, handler);
  }

  /** Delivers one event to the listeners (the native window's entry point, and tests). */
  emitLocal(event: string, payload: unknown): void {
    this.m_hub.dispatch(event, payload);
  }

  /** Whether any listener waits for `event`. */
  hasListener(event: string): boolean {
    return this.m_hub.has(event);
  }

  /** Closes the bridge's event stream. */
  close(): void {
    this.m_stream?.close();
    this.m_stream = null;
  }

  private ensureEventStream(): void {
    const { kind, token, openEventStream } = this.m_options;
    if (kind !== 'bridge' || this.m_stream !== null || openEventStream === undefined) return;
    const query = token !== null ? `?token=${encodeURIComponent(token)}` : '';
    const stream = openEventStream(`/events${query}`);
    stream.onmessage = (message) => {
      const decoded = decodeBridgeEvent(message.data);
      if (decoded !== null) this.m_hub.dispatch(decoded.event, decoded.payload);
    };
    this.m_stream = stream;
  }
}

declare global {
  interface Window {
    /** Called by the desktop window's back end to deliver an event. */
    __ostrelEmit?: (event: string, payload: unknown) => void;
  }
}

/**
 * Builds the client for the running page: picks the transport from the address, takes the bridge
 * token, opens events lazily, and installs `window.__ostrelEmit` for the native window.
 */
export function createPageClient(): IpcClient {
  const kind = detectTransport(window.location.protocol);
  const token =
    kind === 'bridge'
      ? takeBridgeToken({
          location: window.location,
          sessionStorage: window.sessionStorage,
          history: window.history,
          historyState: window.history.state,
        })
      : null;
  const client = new IpcClient({
    kind,
    token,
    fetch: (input, init) => window.fetch(input, init),
    openEventStream: (url) => new EventSource(url),
  });
  window.__ostrelEmit = (event, payload) => client.emitLocal(event, payload);
  return client;
}
