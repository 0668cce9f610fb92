// What a tab is called: a draft by its title, the settings and manual tabs by name, a file by its name.

import { getFileLabel, manualTabTitle } from '../files/pathHelpers';
import { isVirtualPath } from '../files/fileKinds';
import { SETTINGS_PATH } from '../stores/openFilesStore';
import { UNTITLED, useVirtualDocumentsStore, virtualLabel } from '../stores/virtualDocumentsStore';

export function tabLabel(path: string): string {
  if (path === SETTINGS_PATH) return 'Settings';
  if (path.startsWith('docs://')) return manualTabTitle(path);
  if (isVirtualPath(path)) {
    const entry = useVirtualDocumentsStore.getState().getEntry(path);
    return entry === undefined ? UNTITLED : virtualLabel(entry);
  }
  return getFileLabel(path);
}
