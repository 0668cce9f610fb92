// What the conversion flows need from the rest of the page, gathered so that tests can hand in fakes.

import { toast } from 'sonner';
import { listen } from '../ipc/client';
import type { Unlisten } from '../ipc/events';
import { commitImportAssets, convertForImport, fileExists, parseFile, saveFile, classifyImportedDocument, findConvertedMarkdown, type ConversionCancel } from '../ipc/files';
import type { CancellableConversion } from './conversionCancel';
import { confirm, type ConfirmOptions } from '../stores/dialogStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { currentAccessToken } from '../auth/api';
import { getActiveEditor } from '../stores/activeEditor';

export interface ToastAction {
  readonly label: string;
  readonly onClick: () => void;
}

export interface ToastOptions {
  readonly id?: string;
  readonly description?: string;
  readonly action?: ToastAction;
}

export interface ConversionToasts {
  loading(text: string, options?: ToastOptions): void;
  dismiss(id: string): void;
  success(text: string, options?: ToastOptions): void;
  warning(text: string, options?: ToastOptions): void;
  error(text: string, options?: ToastOptions): void;
}

/** Follows the queue of the conversion under `key`: `running` while it waits, null once its turn came. */
export type FollowQueue = (key: string, onChange: (running: number | null) => void) => Unlisten;

/** The page's queue: the back end's "conversion:queue" events for the conversion's key. */
export const followConversionQueue: FollowQueue = (key, onChange) =>
  listen('conversion:queue', (payload) => {
    if (payload === null || typeof payload !== 'object') return;
    const { cancelKey, waiting, running } = payload as { cancelKey?: unknown; waiting?: unknown; running?: unknown };
    if (cancelKey !== key) return;
    onChange(waiting === true && typeof running === 'number' ? running : null);
  });

export interface ConversionServices {
  /** `cancel`: the conversion may be stopped with it (conversionCancel.ts). */
  readonly convertForImport: (path: string, cancel?: ConversionCancel) => Promise<unknown>;
  /** Asks the back end to stop the conversion under `key`; absent: cancel_chat. */
  readonly stopConversion?: (key: string) => Promise<unknown>;
  /** Follows a conversion's wait for its turn; absent: its notice never says it waits. */
  readonly followQueue?: FollowQueue;
  readonly saveFile: (path: string, content: string) => Promise<unknown>;
  readonly fileExists: (path: string) => Promise<boolean>;
  readonly parseFile: (path: string) => Promise<unknown>;
  readonly commitImportAssets: (importId: string, mdPath: string) => Promise<unknown>;
  readonly classify: (path: string, authToken: string) => Promise<unknown>;
  readonly findConvertedMarkdown: (sourcePath: string) => Promise<string | null>;
  readonly confirm: (options: ConfirmOptions) => Promise<boolean>;
  readonly openAndSelect: (path: string) => void;
  readonly reloadEditor: (path: string) => Promise<void>;
  /** The access token when the user works in cloud mode and is signed in, else null. */
  readonly cloudToken: () => string | null;
  readonly frontmatterChanged: (path: string) => void;
  readonly toasts: ConversionToasts;
  /** Opens the problem report form about a failed import or conversion. */
  readonly reportImportError: () => void;
}

/** The "Cancel" action of a conversion's notification while it runs. */
export const cancelAction = (conversion: CancellableConversion): ToastAction => ({ label: 'Cancel', onClick: conversion.stop });

/** The "Report" action of a failed import's notification. */
export const reportAction = (report: () => void): ToastAction => ({ label: 'Report', onClick: report });

let importErrorReport: () => void = () => undefined;

/** Installs what "Report" on a failed import opens (the support form installs its own); the answer removes it. */
export function setImportErrorReport(report: () => void): () => void {
  importErrorReport = report;
  return () => {
    if (importErrorReport === report) importErrorReport = () => undefined;
  };
}

export const reportImportErrorInForm = (): void => importErrorReport();

export const pageToasts: ConversionToasts = {
  loading: (text, options) => void toast.loading(text, options),
  dismiss: (id) => void toast.dismiss(id),
  success: (text, options) => void toast.success(text, options),
  warning: (text, options) => void toast.warning(text, options),
  error: (text, options) => void toast.error(text, options),
};

export function pageConversionServices(): ConversionServices {
  return {
    convertForImport,
    followQueue: followConversionQueue,
    saveFile,
    fileExists: async (path) => (await fileExists(path)) === true,
    parseFile,
    commitImportAssets,
    classify: (path, authToken) => classifyImportedDocument(path, authToken),
    findConvertedMarkdown: async (sourcePath) => {
      const found = await findConvertedMarkdown(sourcePath);
      return typeof found === 'string' && found !== '' ? found : null;
    },
    confirm,
    openAndSelect: (path) => useDocumentsStore.getState().selectDocument(path),
    reloadEditor: async (path) => {
      await getActiveEditor(path)?.reload();
    },
    cloudToken: () => (useAiSettingsStore.getState().llmMode === 'cloud' ? currentAccessToken() : null),
    frontmatterChanged: (path) => void window.dispatchEvent(new CustomEvent('ostrel:frontmatter-changed', { detail: { path } })),
    toasts: pageToasts,
    reportImportError: reportImportErrorInForm,
  };
}
