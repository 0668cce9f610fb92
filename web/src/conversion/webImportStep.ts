// The page's side of web imports for its whole life: every "deeplink-requested" event drains the back
// end's queue again, and the queue is drained once at start for links that launched the program.

import { toast } from 'sonner';
import { deeplink } from '../ipc/api';
import { listen } from '../ipc/client';
import { confirm } from '../stores/dialogStore';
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

/** What a drain tells besides the requests: the links left out of a full queue, a damaged trust file set aside. */
export function leftOutLinksText(payload: unknown): string | null {
  const { count, limit } = (payload ?? {}) as Record<string, unknown>;
  if (typeof count !== 'number' || count <= 0) return null;
  const most = typeof limit === 'number' ? ` (at most ${limit} links wait at once)` : '';
  return `${count === 1 ? '1 link was' : `${count} links were`} not opened${most}. Open ${count === 1 ? 'it' : 'them'} again.`;
}

export function setAsideTrustFileText(payload: unknown): string | null {
  const { backup_path: backupPath, error } = (payload ?? {}) as Record<string, unknown>;
  if (typeof backupPath !== 'string' || backupPath === '') return null;
  const reason = typeof error === 'string' && error !== '' ? ` (${error})` : '';
  return `The deep-link security file was damaged${reason}, so Ostrel uses the default: every link asks first. The file was kept at ${backupPath}.`;
}

/** Starts listening and drains once; resolves to the unsubscribe. */
export async function startWebImports(services: WebImportServices = pageWebImportServices()): Promise<() => void> {
  const drain = createDrainChain(services);
  const stops: (() => void)[] = [];
  try {
    stops.push(listen<unknown>('deeplink-requested', () => void drain()));
    stops.push(
      listen<unknown>('deeplink:links-left-out', (payload) => {
        const text = leftOutLinksText(payload);
        if (text !== null) toast.warning(text);
      }),
    );
    stops.push(
      listen<unknown>('deeplink:security-set-aside', (payload) => {
        const text = setAsideTrustFileText(payload);
        if (text !== null) toast.warning(text, { duration: Infinity });
      }),
    );
  } catch (error) {
    console.warn('[DeepLink] Failed to setup listener:', error);
  }
  void drain();
  return () => stops.forEach((stop) => stop());
}
