// Where an export's save dialog starts: beside the document (its folder, or a draft's folder for new
// documents), else where the dialog starts by itself.

import { isVirtualPath } from '../files/fileKinds';
import { parentFolder } from '../files/roots';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';

export function exportStartFolder(filePath: string | null): string | null {
  if (filePath === null || filePath === '') return null;
  if (isVirtualPath(filePath)) {
    const folder = useVirtualDocumentsStore.getState().getEntry(filePath)?.targetFolder ?? '';
    return folder === '' ? null : folder;
  }
  if (filePath.includes('://') || !filePath.startsWith('/')) return null;
  return parentFolder(filePath);
}
