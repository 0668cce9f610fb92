// The extensions the back end opens and converts, asked once and kept; a failed load is retried at
// the next use.

import { system } from '../ipc/api';
import type { SupportedExtensions } from '../ipc/types';

let cached: SupportedExtensions | null = null;
let inFlight: Promise<SupportedExtensions> | null = null;

/** The supported extensions; rejects with the back end's text when they cannot be had. */
export function loadSupportedExtensions(): Promise<SupportedExtensions> {
  if (cached !== null) return Promise.resolve(cached);
  inFlight ??= system
    .getSupportedExtensions()
    .then((value) => {
      cached = value;
      return value;
    })
    .finally(() => {
      inFlight = null;
    });
  return inFlight;
}

/** Loads the list ahead of its first use; a failure is logged and left for the next use to retry. */
export async function preloadSupportedExtensions(): Promise<void> {
  try {
    await loadSupportedExtensions();
  } catch (error) {
    console.warn('[supportedExtensions] preload failed:', error);
  }
}

/** Forgets the list (tests). */
export function resetSupportedExtensions(): void {
  cached = null;
  inFlight = null;
}
