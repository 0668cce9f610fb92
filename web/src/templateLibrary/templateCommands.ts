// The window's template commands ("New from Template", "Save as Document Template") for the
// active tab, as the key bindings, the top bar and the omnibox run them.

import { toast } from 'sonner';
import { registerSlashCommand } from '../chat/api';
import { SETTINGS_PATH } from '../stores/openFilesStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { isTitleSet, useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { isVirtualPath, lastSegment } from '../files/fileKinds';
import { getFileBasename, getFileExtension } from '../files/pathHelpers';
import { getActiveEditor } from '../stores/activeEditor';
import { folderForNewDocuments } from './libraryRules';
import { saveAsTemplate } from './templateActions';
import { useTemplateLibraryStore } from './templateLibraryStore';

export const ONLY_MARKDOWN_AS_TEMPLATE = 'Only a Markdown document can be saved as a template.';
export const OPEN_DOCUMENT_FOR_TEMPLATE = 'Open a document to save it as a template.';

/** The folder new documents of the active tab go into ("" for none). */
export function folderForActiveTab(): string {
  const path = useDocumentsStore.getState().selectedPath;
  return folderForNewDocuments(path, useWorkspaceRootsStore.getState().roots.map((root) => root.path));
}

/** Whether the tab at `path` can be saved as a template: a saved ".md" file, or a Markdown draft. */
export function canSaveAsTemplate(path: string | null): boolean {
  if (path === null) return false;
  if (isVirtualPath(path)) return useVirtualDocumentsStore.getState().getEntry(path)?.extension.toLowerCase().endsWith('.md') === true;
  if (path.includes('://')) return false;
  return lastSegment(path).toLowerCase().endsWith('.md');
}

/** Saves the active tab's text as a new template; without a Markdown document shown it says why not. */
export function saveActiveAsTemplate(): void {
  const path = useDocumentsStore.getState().selectedPath;
  if (path === null || path === SETTINGS_PATH || path.startsWith('docs://')) {
    toast.error(OPEN_DOCUMENT_FOR_TEMPLATE);
    return;
  }
  if (!canSaveAsTemplate(path)) {
    toast.error(ONLY_MARKDOWN_AS_TEMPLATE);
    return;
  }
  const content = getActiveEditor(path)?.getContent() ?? '';
  if (isVirtualPath(path)) {
    const entry = useVirtualDocumentsStore.getState().getEntry(path);
    void saveAsTemplate(content, null, entry !== undefined && isTitleSet(entry.title) ? entry.title : null, entry?.extension ?? '.md');
    return;
  }
  void saveAsTemplate(content, path, getFileBasename(path), getFileExtension(path));
}

/** Opens the template picker for the active tab's folder. */
export function openPickerForActiveTab(): void {
  useTemplateLibraryStore.getState().openPicker(folderForActiveTab());
}

/** Offers "/template" and "/savetemplate" in the omnibox; the answer withdraws them. */
export function installTemplateSlashCommands(): () => void {
  const removeNew = registerSlashCommand('template', () => openPickerForActiveTab());
  const removeSave = registerSlashCommand('savetemplate', () => saveActiveAsTemplate());
  return () => {
    removeNew();
    removeSave();
  };
}
