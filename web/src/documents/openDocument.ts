// Opening a file through the native open dialog: the chosen file is indexed (without giving it an id
// it does not have), the document rows are fetched again and the file is selected.

import { pickOpenPath, indexFile } from '../ipc/files';
import type { DialogFilter, SupportedExtensions } from '../ipc/types';
import { loadSupportedExtensions } from '../stores/supportedExtensions';
import { useDocumentsStore } from '../stores/documentsStore';
import { isImportableFile } from '../files/fileKinds';
import { importAsDraft, isConversionCancelled } from '../conversion/api';

/** The open dialog's filters from the supported extensions; before they are known, only "All Files". */
export function openDialogFilters(supported: SupportedExtensions | null): DialogFilter[] {
  if (supported === null) return [['All Files', ['*']]];
  const list = (values: readonly string[] | undefined) => [...(values ?? [])];
  const all = list(supported.all);
  return [
    ['Documents', all],
    ['Text', [...list(supported.prose), ...list(supported.data), ...list(supported.code)]],
    ['PDF', ['pdf']],
    ['Word', ['docx', 'doc']],
    ['Code', list(supported.code)],
    ['All Files', ['*']],
  ];
}

/** Runs the open flow; resolves to the opened path (a draft's for an import) or null when the dialog was cancelled. */
export async function openDocumentFlow(): Promise<string | null> {
  const supported = await loadSupportedExtensions().catch(() => null);
  const path = await pickOpenPath('document', null, openDialogFilters(supported));
  if (path === null) return null;
  // A foreign document is never edited in place: it opens as a draft of its conversion.
  if (isImportableFile(path)) {
    // A conversion the user cancelled opens nothing, as a cancelled dialog.
    return importAsDraft(path, '').catch((error: unknown) => {
      if (isConversionCancelled(error)) return null;
      throw error;
    });
  }
  await indexFile(path, false).catch(() => undefined);
  await useDocumentsStore.getState().fetchDocuments();
  useDocumentsStore.getState().selectDocument(path);
  return path;
}
