// Opening a foreign document for work: it is converted and the result becomes an unsaved draft, so the
// source is never changed and the first save asks where the Markdown goes.

import { isConvertibleFile, isImportableFile, lastSegment } from '../files/fileKinds';
import { extractFrontmatter, frontmatterForCopy } from '../files/frontmatter';
import { titleFromFileName } from '../files/pathHelpers';
import { useVirtualDocumentsStore, type VirtualContentInput } from '../stores/virtualDocumentsStore';
import { convertForImport, readFile, type ConversionCancel } from '../ipc/files';
import { useDocumentsStore } from '../stores/documentsStore';
import type { ConversionToasts } from './conversionServices';
import { followConversionQueue, pageToasts, type FollowQueue } from './conversionServices';
import { showConversionNotice } from './conversionNotice';
import { cancellableConversion, unlessCancelled } from './conversionCancel';
import { readImportPreview } from './importPreview';

/** The kind of an import's notification: each import's id is its kind and its own key. */
export const IMPORT_TOAST_ID = 'import-convert';

export interface DraftImportServices {
  readonly convertForImport: (path: string, cancel?: ConversionCancel) => Promise<unknown>;
  /** Asks the back end to stop the conversion under `key`; absent: cancel_chat. */
  readonly stopConversion?: (key: string) => Promise<unknown>;
  /** Follows a conversion's wait for its turn; absent: its notice never says it waits. */
  readonly followQueue?: FollowQueue;
  readonly readFile: (path: string) => Promise<unknown>;
  readonly createDraft: (input: VirtualContentInput) => string;
  readonly select: (path: string) => void;
  readonly toasts: ConversionToasts;
}

export function pageDraftImportServices(): DraftImportServices {
  return {
    convertForImport,
    followQueue: followConversionQueue,
    readFile,
    createDraft: (input) => useVirtualDocumentsStore.getState().createVirtualWithContent(input),
    select: (path) => useDocumentsStore.getState().selectDocument(path),
    toasts: pageToasts,
  };
}

/**
 * Converts `path` into a draft that will be saved into `targetFolder` ('' for none), opens and
 * selects it; resolves to the draft's path. Rejects with the conversion's error, or with
 * ConversionCancelledError when the user cancelled it (conversionCancel.ts).
 */
export async function importAsDraft(path: string, targetFolder: string, services: DraftImportServices = pageDraftImportServices()): Promise<string> {
  const { toasts } = services;
  const conversion = cancellableConversion(services.stopConversion);
  const notice = showConversionNotice(toasts, IMPORT_TOAST_ID, 'Converting document...', lastSegment(path), conversion, services.followQueue);
  let answer: unknown;
  try {
    answer = await unlessCancelled(conversion, services.convertForImport(path, conversion.cancel));
  } finally {
    notice.end();
  }
  const preview = readImportPreview(answer);
  for (const warning of preview.warnings) toasts.warning(warning);
  const draft = services.createDraft({
    targetFolder,
    title: preview.title || titleFromFileName(lastSegment(path)),
    frontmatter: preview.frontmatter,
    initialContent: preview.content,
    documentId: preview.documentId,
    importId: preview.importId,
  });
  services.select(draft);
  toasts.success(`Imported ${lastSegment(path)}`);
  return draft;
}

/**
 * Opens a Markdown or text file as a draft holding its text; its id is left out, so that a file from
 * elsewhere never claims the id of a document the user already has.
 */
export async function textFileAsDraft(path: string, services: DraftImportServices = pageDraftImportServices()): Promise<string> {
  const text = await services.readFile(path);
  const { frontmatter, body } = extractFrontmatter(typeof text === 'string' ? text : '');
  const titleLine = frontmatter === null ? undefined : /^title:[ \t]*(.+)$/m.exec(frontmatter)?.[1];
  const title = titleLine?.replace(/^["']|["']$/g, '').trim() || titleFromFileName(lastSegment(path));
  const draft = services.createDraft({ title, frontmatter: frontmatterForCopy(frontmatter, title), initialContent: body });
  services.select(draft);
  return draft;
}

/** A downloaded file as a draft: foreign formats are converted first, as when they are opened. */
export function downloadAsDraft(path: string, services: DraftImportServices = pageDraftImportServices()): Promise<string> {
  return isConvertibleFile(path) || isImportableFile(path) ? importAsDraft(path, '', services) : textFileAsDraft(path, services);
}
