// The browser bridge serves one page session at a time: when the page is opened in a second tab,
// the newer one is told ("bridge:open-elsewhere") and shows a notice that stays until dismissed, so
// the user knows that two pages now edit the same documents.
//
// The bridge notices that a page went away only when a write to that page's event stream fails
// (it writes a keep-alive every two seconds, and the second write after a close fails), a few
// seconds later. A reload of this same tab would therefore be told about its own
// previous page; the tab remembers when its page was last hidden and ignores the notice for that
// long after a reload.

import { toast } from 'sonner';
import { listen } from '../ipc/client';
import type { Unlisten } from '../ipc/events';

export const OPEN_ELSEWHERE_EVENT = 'bridge:open-elsewhere';
export const OPEN_ELSEWHERE_TOAST_ID = 'open-elsewhere';
export const OPEN_ELSEWHERE_TITLE = 'Ostrel is already open in another tab';
export const OPEN_ELSEWHERE_TEXT = 'Work in one tab only: changes made in both can overwrite each other. Close the other tab, or this one.';
export const PAGE_HIDDEN_AT_KEY = 'ostrel.pageHiddenAt';
/** Two keep-alive periods of the bridge's event stream, and a second to spare. */
export const STALE_SESSION_MS = 5_000;

type SessionStore = Pick<Storage, 'getItem' | 'setItem'>;

function sessionStore(): SessionStore | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

/** Whether the other session the bridge reports is most likely this tab's own previous page. */
export function isOwnPreviousPage(store: SessionStore | null, now: number): boolean {
  const hiddenAt = Number(store?.getItem(PAGE_HIDDEN_AT_KEY) ?? Number.NaN);
  return Number.isFinite(hiddenAt) && now - hiddenAt >= 0 && now - hiddenAt < STALE_SESSION_MS;
}

/** Shows the notice whenever the bridge says so; answers the removal of the listeners. */
export function listenForOpenElsewhere(store: SessionStore | null = sessionStore(), now: () => number = Date.now): Unlisten {
  const onHide = () => {
    try {
      store?.setItem(PAGE_HIDDEN_AT_KEY, String(now()));
    } catch {
      // Without session storage a reload may show the notice once; nothing else depends on it.
    }
  };
  window.addEventListener('pagehide', onHide);
  const stop = listen(OPEN_ELSEWHERE_EVENT, () => {
    if (isOwnPreviousPage(store, now())) {
      console.info('[App] the other session the bridge reports is this tab before its reload');
      return;
    }
    toast.warning(OPEN_ELSEWHERE_TITLE, { id: OPEN_ELSEWHERE_TOAST_ID, description: OPEN_ELSEWHERE_TEXT, duration: Number.POSITIVE_INFINITY });
  });
  return () => {
    window.removeEventListener('pagehide', onHide);
    stop();
  };
}
