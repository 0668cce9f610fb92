// A tab's title in the Explorer's Open Files list: a draft by its title, the settings and manual
// tabs by name, a file by its name.

import { getFileLabel } from '../files/pathHelpers';
import { isVirtualPath, lastSegment } from '../files/fileKinds';
import { SETTINGS_PATH } from '../stores/openFilesStore';
import { useVirtualDocumentsStore, virtualLabel } from '../stores/virtualDocumentsStore';

export function openFileTitle(path: string): string {
  if (path === SETTINGS_PATH) return 'Settings';
  if (path.startsWith('docs://')) {
    const page = lastSegment(path.slice('docs://'.length));
    const words = page.split('-').filter((word) => word !== '');
    return words.length === 0 ? 'Documentation' : words.map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join(' ');
  }
  if (isVirtualPath(path)) {
    const entry = useVirtualDocumentsStore.getState().getEntry(path);
    return entry === undefined ? 'Untitled' : virtualLabel(entry);
  }
  return getFileLabel(path);
}
