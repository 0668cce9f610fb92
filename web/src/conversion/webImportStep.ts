// The page's side of web imports for its whole life: every "deeplink-requested" event drains the back
// end's queue again, and the queue is drained once at start for links that launched the program.

import { deeplink } from '../ipc/api';
import { listen } from '../ipc/client';
import { confirm } from '../dialogs/dialogStore';
import { downloadAsDraft } from './importAsDraft';
import { createDrainChain, type WebImportServices } from './webImport';
import { pageToasts, reportImportErrorInForm } from './conversionServices';

export function pageWebImportServices(): WebImportServices {
  return {
    drain: () => deeplink.drainPendingImports(),
    confirmImport: (requestId, approved) => deeplink.confirmImport(requestId, approved),
    confirm,
    openAsDraft: async (path) => void (await downloadAsDraft(path)),
    toasts: pageToasts,
    reportImportError: reportImportErrorInForm,
  };
}

/** Starts listening and drains once; resolves to the unsubscribe. */
export async function startWebImports(services: WebImportServices = pageWebImportServices()): Promise<() => void> {
  const drain = createDrainChain(services);
  let stop: () => void = () => undefined;
  try {
    stop = listen<unknown>('deeplink-requested', () => void drain());
  } catch (error) {
    console.warn('[DeepLink] Failed to setup listener:', error);
  }
  void drain();
  return stop;
}
