// The page's one IPC client: `invoke` and `listen` over whichever transport the page runs on.

import { createPageClient, type ArgumentsWithBytes, type InvokeOptions, type IpcClient, type RawBody } from './transport';
import type { EventHandler, Unlisten } from './events';

let pageClient: IpcClient | null = null;

/** The client of this page, made on first use. */
export function ipcClient(): IpcClient {
  pageClient ??= createPageClient();
  return pageClient;
}

/** Replaces the page's client (tests and start-up only). */
export function setIpcClient(client: IpcClient | null): void {
  pageClient = client;
}

/** Sends `command` with `args` and resolves with its result; rejects with the back end's text. */
export function invoke<T = unknown>(command: string, args: object | RawBody | ArgumentsWithBytes = {}, options?: InvokeOptions): Promise<T> {
  return ipcClient().invoke<T>(command, args, options);
}

/** Subscribes to a back-end event; the answer removes the subscription. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten {
  return ipcClient().listen(event, handler);
}
