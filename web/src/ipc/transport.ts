// The bridge beneath `invoke` and `listen`.
//
// The page runs on one of two transports, told apart by the address it was loaded from:
// - native: the desktop window serves the page at "ostrel-app://app/index.html"; a call is a POST to
//   "/ipc/<command>" on that origin, and the back end delivers events by calling
//   `window.__ostrelEmit(name, payload)`.
// - bridge: `ostrel serve` serves the page on http://127.0.0.1:<port>; the page exchanges the one-time
//   code of its address for a session token (bridgeToken.ts), every call carries the token in
//   "x-ostrel-token", and events arrive as server-sent events on "/events?token=<token>", each message
//   `{"event": name, "payload": any}`.
// Answers are the same on both (see answer.ts).
//
// The bridge client also tells how the page stands with the back end (`connection`): "connected";
// "unreachable" while Ostrel does not answer (it is then asked every few seconds whether it is back);
// "refused" when the back end no longer knows this page's session, which only a new code mends
// (`connect`). A command the back end does not know is not asked again: later calls fail at once.
// Calls are independent: none waits for another. On the bridge a long call (longCalls.ts) holds no
// connection while it runs: the browser keeps six to a host and the event stream holds one, so
// calls that held theirs for minutes would leave a save none. It is accepted at once and its
// answer is asked for when the event stream tells that it is there (callsAnsweredByEvent.ts); the
// window's scheme holds no connections, so there every call is one request.

import { decodeAnswer, IpcError } from './answer';
import { keepBridgeToken, takeBridgeCredentials } from './bridgeToken';
import { CallsAnsweredByEvent, newCallId } from './callsAnsweredByEvent';
import { decodeBridgeEvent, EventHub, type EventHandler, type Unlisten } from './events';
import { LONG_CALLS } from './longCalls';

export type TransportKind = 'native' | 'bridge';

/** Bytes sent as the whole request body, in place of a JSON argument object. */
export type RawBody = Uint8Array | ArrayBuffer | Blob;

/** The header giving the length of the JSON arguments a body of arguments with bytes opens with. */
export const ARGUMENTS_LENGTH_HEADER = 'x-ostrel-arguments-length';

/**
 * JSON arguments with bytes beside them (a file's contents, pictures): sent as one body, the
 * arguments' JSON text and then the bytes as they are, never as a list of numbers.
 */
export class ArgumentsWithBytes {
  readonly args: object;
  /** The bytes, in one piece or in several sent one after another. */
  readonly bytes: Uint8Array | readonly Uint8Array[];

  constructor(args: object, bytes: Uint8Array | readonly Uint8Array[]) {
    this.args = args;
    this.bytes = bytes;
  }
}

/** `args` with `bytes` beside them, for `invoke`. */
export function withBytes(args: object, bytes: Uint8Array | readonly Uint8Array[]): ArgumentsWithBytes {
  return new ArgumentsWithBytes(args, bytes);
}

/** The body of arguments with bytes: the arguments' UTF-8 JSON text, then the bytes. */
export function argumentsWithBytesBody(value: ArgumentsWithBytes): { body: Uint8Array; argumentsLength: number } {
  const json = new TextEncoder().encode(JSON.stringify(value.args));
  const pieces: readonly Uint8Array[] = Array.isArray(value.bytes) ? value.bytes : [value.bytes as Uint8Array];
  const body = new Uint8Array(pieces.reduce((length, piece) => length + piece.length, json.length));
  body.set(json, 0);
  let offset = json.length;
  for (const piece of pieces) {
    body.set(piece, offset);
    offset += piece.length;
  }
  return { body, argumentsLength: json.length };
}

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
  /** A one-time code to exchange for a token before the first call (bridge only). */
  readonly code?: string | null;
  /** Keeps a token got for a code (session storage in the page). */
  readonly keepToken?: (token: string) => void;
  readonly fetch: FetchFunction;
  /** Opens the bridge's event stream; absent where there is none (tests, the native window). */
  readonly openEventStream?: (url: string) => EventSourceLike;
  /** How often an unreachable back end is asked whether it is back. */
  readonly probeIntervalMs?: number;
}

/** The part of `EventSource` the client uses. */
export interface EventSourceLike {
  onmessage: ((message: MessageEvent<string>) => void) | null;
  onerror?: ((event: Event) => void) | null;
  onopen?: ((event: Event) => void) | null;
  readonly readyState?: number;
  close(): void;
}

export type ConnectionState = 'connected' | 'unreachable' | 'refused';

/** What a call answers while Ostrel cannot be reached. */
export const UNREACHABLE_TEXT = 'Could not reach Ostrel. Your changes stay in this page until it is back.';
/** What a call answers once the back end no longer knows this page. */
export const REFUSED_TEXT = 'This page is no longer connected to Ostrel. Your changes stay in this page until you connect it again.';
/** The bridge's refusal of a call without a session it knows. */
const TOKEN_REFUSAL = "This request does not carry the session's token.";
const EVENT_STREAM_CLOSED = 2;

/** Whether `error` says only that the back end could not be reached or no longer knows this page. */
export function isConnectionError(error: unknown): boolean {
  return error instanceof IpcError && (error.message === UNREACHABLE_TEXT || error.message === REFUSED_TEXT);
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
  private m_token: string | null;
  private m_ready: Promise<void> = Promise.resolve();
  /** This page, for the back end: its event stream and its long calls carry it. */
  private readonly m_page = newCallId();
  private readonly m_callsAnsweredByEvent = new CallsAnsweredByEvent();
  /** Whether the code of the address is still being exchanged for a token. */
  private m_exchanging = false;
  private m_state: ConnectionState = 'connected';
  private m_refusal: string = REFUSED_TEXT;
  private m_probe: ReturnType<typeof setTimeout> | null = null;
  private readonly m_stateListeners = new Set<(state: ConnectionState) => void>();
  private readonly m_unknownCommands = new Map<string, string>();

  constructor(options: IpcClientOptions) {
    this.m_options = options;
    this.m_token = options.token;
    const code = options.code ?? null;
    if (options.kind === 'bridge' && code !== null) {
      this.m_exchanging = true;
      this.m_ready = this.exchange(code)
        .catch((error: unknown) => {
          // A spent code (an address opened again) is harmless while this tab still holds its session.
          if (this.m_token === null) {
            this.m_refusal = error instanceof Error ? error.message : REFUSED_TEXT;
            this.setState('refused');
          }
        })
        .finally(() => {
          this.m_exchanging = false;
          if (this.m_state === 'connected' && this.wantsEventStream()) this.ensureEventStream();
        });
    }
  }

  get kind(): TransportKind {
    return this.m_options.kind;
  }

  /** How the page stands with the back end. */
  get connection(): ConnectionState {
    return this.m_state;
  }

  /** Why the back end refused this page (the exchange's answer, or the plain refusal). */
  get refusal(): string {
    return this.m_refusal;
  }

  /** Calls `listener` with each change of `connection`; the answer removes it. */
  onConnectionChange(listener: (state: ConnectionState) => void): Unlisten {
    this.m_stateListeners.add(listener);
    return () => this.m_stateListeners.delete(listener);
  }

  /**
   * Exchanges a one-time code (from the address Ostrel printed) for a new session; the page then
   * goes on with all it holds. Rejects with the back end's sentence for a spent or unknown code.
   */
  async connect(code: string): Promise<void> {
    await this.exchange(code);
    this.m_stream?.close();
    this.m_stream = null;
    this.setState('connected');
  }

  private async exchange(code: string): Promise<void> {
    let response: Response;
    try {
      response = await this.m_options.fetch('/session', {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ code }),
      });
    } catch {
      throw new Error(UNREACHABLE_TEXT);
    }
    const answer = decodeAnswer('session', response.status, await response.text()) as { token?: unknown };
    if (typeof answer?.token !== 'string') throw new Error(REFUSED_TEXT);
    this.m_token = answer.token;
    this.m_options.keepToken?.(answer.token);
  }

  private setState(state: ConnectionState): void {
    if (state !== 'unreachable' && this.m_probe !== null) {
      clearTimeout(this.m_probe);
      this.m_probe = null;
    }
    if (state === 'unreachable') this.scheduleProbe();
    if (state === this.m_state) return;
    this.m_state = state;
    // A long call waits for an answer that a back end gone or not knowing this page will never give.
    if (state === 'refused') this.m_callsAnsweredByEvent.failAll(403, REFUSED_TEXT);
    if (state === 'unreachable') this.m_callsAnsweredByEvent.failAll(0, UNREACHABLE_TEXT);
    if (state === 'connected' && this.wantsEventStream()) this.ensureEventStream();
    for (const listener of [...this.m_stateListeners]) {
      try {
        listener(state);
      } catch (error) {
        console.error('[ipc] connection listener failed', error);
      }
    }
  }

  private scheduleProbe(): void {
    if (this.m_probe !== null || this.m_options.kind !== 'bridge') return;
    this.m_probe = setTimeout(() => {
      this.m_probe = null;
      void this.probe();
    }, this.m_options.probeIntervalMs ?? 2_000);
  }

  /** Asks the back end whether it answers and still knows this page. */
  private async probe(): Promise<void> {
    try {
      const response = await this.m_options.fetch('/session/check', { method: 'POST', headers: this.tokenHeaders(), body: '{}' });
      this.setState(response.ok ? 'connected' : response.status === 403 ? 'refused' : 'unreachable');
    } catch {
      this.setState('unreachable');
    }
  }

  private tokenHeaders(): Record<string, string> {
    return this.m_options.kind === 'bridge' && this.m_token !== null ? { 'x-ostrel-token': this.m_token } : {};
  }

  /** Whether the event stream is needed: a listener, or a long call whose answer it will tell. */
  private wantsEventStream(): boolean {
    return this.m_hub.any() || this.m_callsAnsweredByEvent.size > 0;
  }

  /**
   * Sends one command with its argument object (or raw bytes) and resolves with the decoded result.
   * Rejects with an `IpcError` carrying the back end's text, or a text naming the command when the
   * request itself could not be made.
   */
  async invoke<T = unknown>(command: string, args: object | RawBody | ArgumentsWithBytes = {}, options: InvokeOptions = {}): Promise<T> {
    const unknown = this.m_unknownCommands.get(command);
    if (unknown !== undefined) throw new IpcError(command, 400, unknown);
    await this.m_ready;
    const headers: Record<string, string> = {};
    let body: BodyInit;
    if (args instanceof ArgumentsWithBytes) {
      const framed = argumentsWithBytesBody(args);
      headers['content-type'] = 'application/octet-stream';
      headers[ARGUMENTS_LENGTH_HEADER] = String(framed.argumentsLength);
      body = framed.body as BodyInit;
    } else if (isRawBody(args)) {
      headers['content-type'] = 'application/octet-stream';
      body = args as BodyInit;
    } else {
      headers['content-type'] = 'application/json';
      body = JSON.stringify(args);
    }
    Object.assign(headers, this.tokenHeaders());
    if (options.headers !== undefined) Object.assign(headers, options.headers);

    const init: RequestInit = { method: 'POST', headers, body };
    if (options.keepalive === true) init.keepalive = true;
    if (options.signal !== undefined) init.signal = options.signal;

    if (LONG_CALLS.has(command) && this.m_options.kind === 'bridge' && this.m_options.openEventStream !== undefined)
      return this.sendAnsweredByEvent<T>(command, init, headers, options.signal);
    return this.send<T>(command, init);
  }

  /** One request of `invoke`, its answer read and decoded. */
  private async send<T>(command: string, init: RequestInit): Promise<T> {
    return this.read<T>(command, await this.request(command, commandPath(command), init));
  }

  /** The answer to `init` at `path`; rejects as `invoke` does when it could not be asked. */
  private async request(command: string, path: string, init: RequestInit): Promise<Response> {
    try {
      return await this.m_options.fetch(path, init);
    } catch (error) {
      if (error instanceof DOMException && error.name === 'AbortError') throw error;
      this.setState('unreachable');
      throw new IpcError(command, 0, UNREACHABLE_TEXT);
    }
  }

  /**
   * A long call on the bridge: sent with its id and the page's, accepted at once, its answer asked
   * for once the event stream tells it is there. Aborted, the back end is told to drop it (its
   * work stops: an import's child is killed).
   */
  private async sendAnsweredByEvent<T>(command: string, init: RequestInit, headers: Record<string, string>, signal?: AbortSignal): Promise<T> {
    const calls = this.m_callsAnsweredByEvent;
    const call = newCallId();
    const ids = { 'x-ostrel-call': call, 'x-ostrel-page': this.m_page };
    calls.begin(call, command);
    this.ensureEventStream();
    const dropWhenAborted = (error: unknown): never => {
      // The call may have been taken before the abort reached it.
      if (error instanceof DOMException && error.name === 'AbortError') void this.dropCall(call);
      throw error;
    };
    try {
      const accepted = await this.request(command, commandPath(command), { ...init, headers: { ...headers, ...ids } }).catch(dropWhenAborted);
      if (accepted.status !== 202) return await this.read<T>(command, accepted);
      calls.accepted(call);
      for (let seen = 0; ; ) {
        seen = await calls.next(call, seen, signal).catch(dropWhenAborted);
        const asked = { method: 'POST', headers: { 'content-type': 'application/json', ...this.tokenHeaders(), 'x-ostrel-page': this.m_page } };
        const answer = await this.request(command, '/calls/answer', { ...asked, body: JSON.stringify({ call }) });
        if (answer.status !== 202) return await this.read<T>(command, answer);
      }
    } finally {
      calls.forget(call);
    }
  }

  /** Tells the back end that nothing waits for `call` any more. */
  private async dropCall(call: string): Promise<void> {
    try {
      await this.m_options.fetch('/calls/drop', {
        method: 'POST',
        headers: { 'content-type': 'application/json', ...this.tokenHeaders(), 'x-ostrel-page': this.m_page },
        body: JSON.stringify({ call }),
      });
    } catch {
      // A back end that cannot be reached has dropped the call with its page.
    }
  }

  /** The answer of `command`, decoded. */
  private async read<T>(command: string, response: Response): Promise<T> {
    if (response.ok && response.headers.get('content-type') === 'application/octet-stream') {
      // A byte answer comes as the body itself.
      this.setState('connected');
      return new Uint8Array(await response.arrayBuffer()) as T;
    }
    const text = await response.text();
    try {
      const value = decodeAnswer(command, response.status, text) as T;
      this.setState('connected');
      return value;
    } catch (error) {
      if (!(error instanceof IpcError)) throw error;
      if (this.m_options.kind === 'bridge' && response.status === 403 && error.message === TOKEN_REFUSAL) {
        this.setState('refused');
        throw new IpcError(command, 403, REFUSED_TEXT);
      }
      this.setState('connected');
      if (error.message === `Command ${command} not found`) this.m_unknownCommands.set(command, error.message);
      throw error;
    }
  }

  /**
   * Posts `args` to one of the bridge's own routes ("/dialog/list", ...) with this page's session, and
   * resolves with the decoded answer; rejects with the bridge's sentence.
   */
  async bridgeCall<T = unknown>(route: string, args: object): Promise<T> {
    await this.m_ready;
    let response: Response;
    try {
      response = await this.m_options.fetch(route, {
        method: 'POST',
        headers: { 'content-type': 'application/json', ...this.tokenHeaders() },
        body: JSON.stringify(args),
      });
    } catch {
      this.setState('unreachable');
      throw new IpcError(route, 0, UNREACHABLE_TEXT);
    }
    return decodeAnswer(route, response.status, await response.text()) as T;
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
    const { kind, openEventStream } = this.m_options;
    const token = this.m_token;
    // The stream carries the session's token: opened before the exchange it would be refused, and
    // the bridge would not yet count this page among the open ones.
    if (kind !== 'bridge' || this.m_stream !== null || openEventStream === undefined || this.m_exchanging) return;
    const query = `${token !== null ? `token=${encodeURIComponent(token)}&` : ''}page=${this.m_page}`;
    const stream = openEventStream(`/events?${query}`);
    stream.onmessage = (message) => {
      const decoded = decodeBridgeEvent(message.data);
      if (decoded === null) return;
      if (decoded.event === 'bridge:answered') {
        const call = (decoded.payload as { call?: unknown } | null)?.call;
        if (typeof call === 'string') this.m_callsAnsweredByEvent.wake(call);
        return;
      }
      this.m_hub.dispatch(decoded.event, decoded.payload);
    };
    // Opened again (after the back end restarted, or closed it): a long call's word may have been
    // missed, so each one taken is asked for; one still running is answered 202 and waits on.
    stream.onopen = () => {
      for (const call of this.m_callsAnsweredByEvent.acceptedCalls()) this.m_callsAnsweredByEvent.wake(call);
    };
    // The browser reconnects a dropped stream by itself; one it gave up on (a refusal) is opened
    // again once the back end answers and knows this page. While long calls wait for the stream's
    // word, the back end is asked at once whether it is still there.
    stream.onerror = () => {
      if (this.m_stream !== stream) return;
      const closed = stream.readyState === EVENT_STREAM_CLOSED;
      if (closed) this.m_stream = null;
      if (closed || this.m_callsAnsweredByEvent.size > 0) void this.probe();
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
  const credentials =
    kind === 'bridge'
      ? takeBridgeCredentials({
          location: window.location,
          sessionStorage: window.sessionStorage,
          history: window.history,
          historyState: window.history.state,
        })
      : { code: null, token: null };
  const client = new IpcClient({
    kind,
    token: credentials.token,
    code: credentials.code,
    keepToken: (token) => keepBridgeToken(window.sessionStorage, token),
    fetch: (input, init) => window.fetch(input, init),
    openEventStream: (url) => new EventSource(url),
  });
  window.__ostrelEmit = (event, payload) => client.emitLocal(event, payload);
  return client;
}
