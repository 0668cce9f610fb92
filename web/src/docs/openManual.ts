// The one way every caller opens the manual: an article (at a heading) in its own tab, or the
// manual's first tab, which the help command also closes again.

import { requestCloseTab } from '../saving/api';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useDocsStore } from './docsStore';
import { MANUAL_ROOT } from '../files/pathHelpers';

export function openManualArticle(id: string, anchor?: string): void {
  const tab = `${MANUAL_ROOT}${id}`;
  const docs = useDocsStore.getState();
  docs.setPendingAnchor(tab, anchor ?? null);
  docs.openArticle(tab, id);
  useOpenFilesStore.getState().openFile(tab);
  useDocumentsStore.getState().selectDocument(tab);
}

/** help.openDocs: closes a selected manual tab, else shows the manual. */
export function toggleManual(): void {
  const selected = useDocumentsStore.getState().selectedPath;
  if (selected !== null && selected.startsWith(MANUAL_ROOT)) {
    void requestCloseTab(selected);
    return;
  }
  useOpenFilesStore.getState().openFile(MANUAL_ROOT);
  useDocumentsStore.getState().selectDocument(MANUAL_ROOT);
}
