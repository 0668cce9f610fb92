// Imports from the web asked for by deep links. The back end queues each request; the page asks the
// user before anything is downloaded, and opens what was downloaded as an unsaved draft, because the
// download lands in a temporary folder that the next start empties: the first save asks where the
// document is kept.

import { errorText } from '../ipc/answer';
import { reportAction, type ToastAction } from './conversionServices';

export interface PendingWebImport {
  readonly requestId: string;
  readonly displayUrl: string;
}

export interface WebImportServices {
  readonly drain: () => Promise<unknown>;
  readonly confirmImport: (requestId: string, approved: boolean) => Promise<unknown>;
  readonly confirm: (options: { title: string; message: string; confirmLabel: string; destructive: boolean }) => Promise<boolean>;
  /** Opens the downloaded file as a draft (converting a foreign format first). */
  readonly openAsDraft: (path: string) => Promise<void>;
  readonly toasts: {
    loading(text: string, options: { id: string }): void;
    success(text: string, options: { id: string }): void;
    error(text: string, options: { id: string; description?: string; action?: ToastAction }): void;
  };
  /** Opens the problem report form about a failed import. */
  readonly reportImportError: () => void;
}

export const WEB_IMPORT_TOAST_ID = 'web-import';

export function readPendingImports(answer: unknown): PendingWebImport[] {
  if (!Array.isArray(answer)) return [];
  const requests: PendingWebImport[] = [];
  for (const item of answer) {
    if (item === null || typeof item !== 'object') continue;
    const { request_id: requestId, display_url: displayUrl } = item as Record<string, unknown>;
    if (typeof requestId === 'string' && requestId !== '') requests.push({ requestId, displayUrl: typeof displayUrl === 'string' ? displayUrl : '' });
  }
  return requests;
}

export function webImportQuestion(displayUrl: string) {
  return {
    title: 'Import from the web?',
    message: `A link wants Ostrel to import a document from: ${displayUrl}. Only continue if you trust this source.`,
    confirmLabel: 'Import',
    destructive: false,
  };
}

async function handleRequest(request: PendingWebImport, services: WebImportServices): Promise<void> {
  const approved = await services.confirm(webImportQuestion(request.displayUrl));
  if (!approved) {
    await services.confirmImport(request.requestId, false);
    return;
  }
  const { toasts } = services;
  toasts.loading('Importing…', { id: WEB_IMPORT_TOAST_ID });
  try {
    const path = await services.confirmImport(request.requestId, true);
    if (typeof path !== 'string' || path === '') {
      toasts.error('Import request expired. Try the link again.', { id: WEB_IMPORT_TOAST_ID });
      return;
    }
    await services.openAsDraft(path);
    toasts.success('Document imported', { id: WEB_IMPORT_TOAST_ID });
  } catch (error) {
    toasts.error('Import failed', { id: WEB_IMPORT_TOAST_ID, description: errorText(error), action: reportAction(services.reportImportError) });
  }
}

async function drainOnce(services: WebImportServices): Promise<void> {
  let requests: PendingWebImport[];
  try {
    requests = readPendingImports(await services.drain());
  } catch (error) {
    console.warn('[DeepLink] Failed to read pending links:', error);
    return;
  }
  for (const request of requests) {
    try {
      await handleRequest(request, services);
    } catch (error) {
      console.warn('[DeepLink] Failed to handle a link:', error);
    }
  }
}

/**
 * The drains of the queue, strictly one after another: a drain asked for while one runs starts when
 * it ends, so two events never show the same request twice. With none running, the drain asks the
 * back end at once. Resolves when the asked drain is done.
 */
export function createDrainChain(services: WebImportServices): () => Promise<void> {
  let tail: Promise<void> | null = null;
  return () => {
    const run = tail === null ? drainOnce(services) : tail.then(() => drainOnce(services));
    const mine: Promise<void> = run.finally(() => {
      if (tail === mine) tail = null;
    });
    tail = mine;
    return mine;
  };
}
