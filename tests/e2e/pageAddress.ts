// The shared back end that the global setup started: the test session's access to it, and fresh page
// addresses (each with a one-time code, as the program prints them).
import { freshPageAddress, type BridgeAccess } from './backend';

export function sharedAccess(): BridgeAccess {
  const origin = process.env.OSTREL_PAGE_ORIGIN;
  const token = process.env.OSTREL_E2E_TOKEN;
  if (origin === undefined || origin === '' || token === undefined || token === '') throw new Error('Run through the e2e global setup.');
  return { origin, token };
}

/** A fresh address of the page: each opens one session. */
export function pageAddress(): Promise<string> {
  return freshPageAddress(sharedAccess());
}
