// Moving the focus to the workspace search box, optionally with a query: the window event
// "focus-global-search" (detail `{query}`). A request made while the Explorer is not mounted is kept
// with its query and carried out when it mounts.

import { useLayoutStore } from '../stores/layoutStore';

export const FOCUS_GLOBAL_SEARCH_EVENT = 'focus-global-search';

export interface FocusSearchDetail {
  readonly query?: string;
}

let boxMounted = false;
let pending: FocusSearchDetail | null = null;

/** Shows the Explorer and asks its box to take the focus (the command "search" and "search.focusGlobal"). */
export function focusGlobalSearch(query?: string): void {
  useLayoutStore.getState().setSidebarPinned(true);
  const trimmed = query?.trim() ?? '';
  const detail: FocusSearchDetail = trimmed === '' ? {} : { query: trimmed };
  if (!boxMounted) pending = detail;
  window.dispatchEvent(new CustomEvent<FocusSearchDetail>(FOCUS_GLOBAL_SEARCH_EVENT, { detail }));
}

/** The box registers while it is mounted; it is handed the request that waited for it, if any. */
export function registerSearchBox(onFocus: (detail: FocusSearchDetail) => void): () => void {
  boxMounted = true;
  const listener = (event: Event) => onFocus((event as CustomEvent<FocusSearchDetail | null>).detail ?? {});
  window.addEventListener(FOCUS_GLOBAL_SEARCH_EVENT, listener);
  if (pending !== null) {
    const waiting = pending;
    pending = null;
    onFocus(waiting);
  }
  return () => {
    boxMounted = false;
    window.removeEventListener(FOCUS_GLOBAL_SEARCH_EVENT, listener);
  };
}
