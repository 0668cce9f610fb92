// What the template library needs of the placeholders feature: the fill dialog, and reading a table
// file for a series. Until that feature is wired in, the dialog is only announced in the console.
// Filled by the placeholders module.

import { readBinaryFile } from '../ipc/files';
import { lastSegment } from '../files/fileKinds';

export interface TemplateFillSource {
  readonly text: string;
  readonly label: string;
  readonly defaultFilename: string;
  readonly defaultDirectory: string | null;
  readonly csv?: { readonly path: string; readonly name: string; readonly text: string };
  readonly output: 'md' | 'pdf' | 'html';
}

/** Opens the fill dialog for `documentId` with `text` (and a template's source). */
export function openFillDialog(documentId: string, text: string, source?: TemplateFillSource): void {
  console.warn('[templates] the fill dialog is not available yet', documentId, text.length, source?.label);
}

export type TableFile = { readonly path: string; readonly name: string; readonly text: string };

const MAX_TABLE_BYTES = 10 * 1024 * 1024;

/** A table file read as strict UTF-8 and at most 10 MiB, or the error text to show. */
export async function readTableFile(path: string): Promise<TableFile | { readonly error: string }> {
  let bytes: Uint8Array;
  try {
    bytes = await readBinaryFile(path);
  } catch {
    return { error: 'The table could not be read.' };
  }
  if (bytes.length > MAX_TABLE_BYTES) return { error: 'This table is larger than 10 MB. Split it and try again.' };
  try {
    return { path, name: lastSegment(path), text: new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
  } catch {
    return { error: 'This file is not UTF-8. Save it as CSV UTF-8 and try again.' };
  }
}
