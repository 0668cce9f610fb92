// The shared back end of this worker, that the global setup started: the test session's access to
// it, and fresh page addresses (each with a one-time code, as the program prints them).
import { freshPageAddress, type BridgeAccess } from './backend';
import { workerSharedBackend } from './sharedBackends';

export function sharedAccess(): BridgeAccess {
  const { origin, token } = workerSharedBackend();
  return { origin, token };
}

/** A fresh address of the page: each opens one session. */
export function pageAddress(): Promise<string> {
  return freshPageAddress(sharedAccess());
}
