// The shell operations the page uses, over both transports.
//
// In the desktop window these are the "plugin:" operations the back end grants to the main window;
// in the browser bridge some have no native form, and the page uses the browser's own facility:
// - opening a link: "plugin:shell|open" in the window, a new browser tab in the bridge;
// - reading the clipboard: "plugin:clipboard-manager|read_text" in the window, the browser's
//   clipboard (which asks the user) in the bridge;
// - the close request: the window sends "window:close-requested" and waits for the page to call
//   "plugin:window|destroy"; a browser tab cannot be held open, so the bridge only warns on unload
//   while there is unsaved work.

import { ipcClient } from './client';
import type { Unlisten } from './events';

/** Addresses the open-in-browser operation accepts: HTTPS with at least one character after it. */
export const OPEN_URL_PATTERN = /^https:\/\/.+/;

export const CLOSE_REQUESTED_EVENT = 'window:close-requested';
export const DRAG_EVENTS = {
  enter: 'window:drag-enter',
  over: 'window:drag-over',
  leave: 'window:drag-leave',
  drop: 'window:drag-drop',
} as const;

/** A file drag over the window: native paths and the pointer in CSS pixels. */
export interface WindowDragPayload {
  readonly paths: readonly string[];
  readonly position: { readonly x: number; readonly y: number };
}

export type WindowDragKind = keyof typeof DRAG_EVENTS;

/** Opens an HTTPS address in the user's browser; any other address is refused. */
export async function openInBrowser(url: string): Promise<void> {
  if (!OPEN_URL_PATTERN.test(url)) throw new Error(`Only https links can be opened: ${url}`);
  const client = ipcClient();
  if (client.kind === 'bridge') {
    window.open(url, '_blank', 'noopener,noreferrer');
    return;
  }
  await client.invoke('plugin:shell|open', { path: url, with: null });
}

/** The clipboard's text; rejects when the clipboard cannot be read. */
export async function readClipboardText(): Promise<string> {
  const client = ipcClient();
  if (client.kind === 'bridge') return navigator.clipboard.readText();
  const text = await client.invoke<string | null>('plugin:clipboard-manager|read_text', {});
  return text ?? '';
}

/** Closes the window at once, without another close request. */
export async function destroyWindow(): Promise<void> {
  const client = ipcClient();
  if (client.kind === 'bridge') {
    // The bridge may end its session on this call; the tab closes either way where the browser lets it.
    await client.invoke('plugin:window|destroy', {}).catch(() => undefined);
    window.close();
    return;
  }
  await client.invoke('plugin:window|destroy', {});
}

/** Asks the window to close; the close request then runs the page's close guard. */
export async function requestWindowClose(): Promise<void> {
  await ipcClient().invoke('plugin:window|close', {});
}

export interface CloseRequest {
  /** Keeps the window open; the handler then closes it itself when it is done. */
  preventDefault(): void;
}

/**
 * Runs `handler` on every close request of the window. Unless the handler vetoes, the window is
 * destroyed after it returns. Only the window sends close requests; the bridge has none.
 */
export function onCloseRequested(handler: (request: CloseRequest) => void | Promise<void>): Unlisten {
  return ipcClient().listen(CLOSE_REQUESTED_EVENT, () => {
    let vetoed = false;
    const request: CloseRequest = { preventDefault: () => void (vetoed = true) };
    void Promise.resolve()
      .then(() => handler(request))
      .catch((error: unknown) => console.error('[App] close request handler failed:', error))
      .then(() => {
        if (!vetoed) return destroyWindow();
        return undefined;
      });
  });
}

/** Subscribes to the window's file-drag events (the desktop window only sends them). */
export function onWindowDrag(handler: (kind: WindowDragKind, payload: WindowDragPayload) => void): Unlisten {
  const client = ipcClient();
  const stops = (Object.keys(DRAG_EVENTS) as WindowDragKind[]).map((kind) =>
    client.listen<WindowDragPayload>(DRAG_EVENTS[kind], (payload) => {
      if (payload !== null && typeof payload === 'object' && Array.isArray(payload.paths)) handler(kind, payload);
    }),
  );
  return () => stops.forEach((stop) => stop());
}
