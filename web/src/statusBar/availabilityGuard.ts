// The guard before an AI request: it lets the request go when the current mode is ready, and
// otherwise shows the blocker as a popover where the request came from.

import { create } from 'zustand';
import { currentAvailability } from './useAvailability';

export type BlockerOrigin = { readonly element: HTMLElement } | { readonly point: { readonly x: number; readonly y: number } };

export const useBlockerPopover = create<{ origin: BlockerOrigin | null }>()(() => ({ origin: null }));

/** True when the AI can answer now; otherwise shows the blocker at `origin` and answers false. */
export function ensureAiAvailable(origin: BlockerOrigin): boolean {
  if (currentAvailability().status === 'ready') return true;
  useBlockerPopover.setState({ origin });
  return false;
}

export const closeBlockerPopover = (): void => useBlockerPopover.setState({ origin: null });
