// A result opened as a new unsaved document, made like any other draft.

import { toast } from 'sonner';
import type { ChatEntry } from '../../chat/api';
import { useVirtualDocumentsStore, newDraftFrontmatter, replaceTitleLine } from '../../stores/virtualDocumentsStore';
import { useOpenFilesStore } from '../../stores/openFilesStore';
import { useDocumentsStore } from '../../stores/documentsStore';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { isVirtualPath } from '../../files/fileKinds';
import { getFileLabel } from '../../files/pathHelpers';
import { resultDocumentTitle, resultText } from './cardRules';

/** The title of the open document: a draft's own title, else its file name; null without one. */
function openDocumentTitle(): string | null {
  const path = useCurrentDocumentStore.getState().filePath;
  if (path === null) return null;
  if (isVirtualPath(path)) return useVirtualDocumentsStore.getState().getEntry(path)?.title ?? null;
  return getFileLabel(path);
}

export function openResultAsDocument(entry: ChatEntry): string | null {
  const text = resultText(entry);
  if (text === null) {
    toast.warning('This result has no content to open.');
    return null;
  }
  const recipeName = entry.source.type === 'ostrel' ? entry.source.ostrelName : null;
  const title = resultDocumentTitle(recipeName, openDocumentTitle());
  const path = useVirtualDocumentsStore.getState().createVirtualWithContent({
    title,
    frontmatter: replaceTitleLine(newDraftFrontmatter(), title),
    extension: '.md',
    initialContent: text,
  });
  useOpenFilesStore.getState().openFile(path);
  useDocumentsStore.getState().selectDocument(path);
  return path;
}
