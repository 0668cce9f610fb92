// A page client for tests: records every call and answers from a table of handlers.

import { ARGUMENTS_LENGTH_HEADER, IpcClient, type FetchFunction } from './transport';
import { setIpcClient } from './client';

export interface RecordedCall {
  readonly command: string;
  /** The JSON arguments, or the raw body as sent. */
  readonly args: unknown;
  readonly headers: Record<string, string>;
  /** The bytes sent beside the JSON arguments (`withBytes`). */
  readonly bytes?: Uint8Array;
}

export type FakeHandler = (args: unknown) => unknown;

/**
 * Installs a client whose back end is `handlers`: a handler's value is the answer, a thrown Error's
 * message is the rejection, and a command without a handler is refused with "Command <name> not
 * found", as the back end does.
 */
export function installFakeBackend(handlers: Record<string, FakeHandler> = {}) {
  const calls: RecordedCall[] = [];
  const fetch: FetchFunction = async (url, init) => {
    const command = decodeURIComponent(url.replace(/^\/ipc\//, ''));
    const headers = { ...(init.headers as Record<string, string>) };
    const argumentsLength = headers[ARGUMENTS_LENGTH_HEADER];
    if (argumentsLength !== undefined) {
      const body = init.body as Uint8Array;
      const length = Number(argumentsLength);
      const args = JSON.parse(new TextDecoder().decode(body.subarray(0, length))) as unknown;
      calls.push({ command, args, headers, bytes: body.slice(length) });
    } else {
      const args = headers['content-type'] === 'application/json' ? (JSON.parse(String(init.body)) as unknown) : init.body;
      calls.push({ command, args, headers });
    }
    const args = calls[calls.length - 1]?.args;
    const handler = handlers[command];
    if (handler === undefined) return jsonResponse(400, `Command ${command} not found`);
    try {
      return jsonResponse(200, (await handler(args)) ?? null);
    } catch (error) {
      return jsonResponse(400, error instanceof Error ? error.message : String(error));
    }
  };
  const client = new IpcClient({ kind: 'native', token: null, fetch });
  setIpcClient(client);
  return { client, calls, handlers };
}

function jsonResponse(status: number, value: unknown): Response {
  // Bytes are answered as the body itself, as the back end answers them.
  if (status === 200 && value instanceof Uint8Array) return new Response(value as BodyInit, { status, headers: { 'content-type': 'application/octet-stream' } });
  return new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json' } });
}
