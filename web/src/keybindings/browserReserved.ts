// Key combinations a browser keeps for itself (a new window, a new or closed tab, the bookmarks): a
// page never receives them, so where the page runs in a browser it does not offer them as bindings.
// The window of the desktop program receives every key, so there they all stand.

import { parseShortcut } from './shortcut';

const RESERVED: readonly { key: string; shift: boolean }[] = [
  { key: 'n', shift: false },
  { key: 'n', shift: true },
  { key: 't', shift: false },
  { key: 't', shift: true },
  { key: 'w', shift: false },
  { key: 'w', shift: true },
  { key: 'o', shift: true },
];

/** Whether a browser takes the shortcut `text` before the page sees it. */
export function isBrowserReserved(text: string): boolean {
  const shortcut = parseShortcut(text);
  if (shortcut === null || !shortcut.primary || shortcut.alt) return false;
  return RESERVED.some((entry) => entry.key === shortcut.key && entry.shift === shortcut.shift);
}

/** The binding worth showing: none for one the browser keeps, where the page runs in a browser. */
export function reachableBinding(text: string | null, inBrowser: boolean): string | null {
  return text !== null && inBrowser && isBrowserReserved(text) ? null : text;
}
