// The right-hand column: the selected document's chat, its playbook highlights and quick actions
// above the omnibox. It keeps the chat target in step with the selected tab, shows that document's
// chat, and lets the omnibox's Stop cancel the document's Ostrel run.

import { useEffect } from 'react';
import { useDocumentsStore } from '../stores/documentsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { tabLabel } from '../documents/api';
import { isDocumentPath, isVirtualPath } from '../files/fileKinds';
import { ChatPanel, EmptyChatPanel, useChatTarget, Omnibox } from '../chat/api';
import { cancelOstrelRun, QuickActionsBar, useOstrelExecutionStore } from '../ostrels/api';
import { showDocumentChat } from './showChat';
import { HighlightsRow } from '../playbookCheck/api';
import styles from './ChatColumn.module.css';

export function ChatColumn({ documentId }: { readonly documentId: string | null }) {
  const path = useDocumentsStore((state) => state.selectedPath);
  const title = path === null ? null : tabLabel(path);
  const runningOstrel = useOstrelExecutionStore((state) => (documentId === null ? undefined : state.getRunningForDocument(documentId)?.id));

  useEffect(() => {
    useChatTarget.getState().set({ path, documentId, title });
  }, [path, documentId, title]);

  useEffect(() => {
    if (documentId === null) return;
    const current = useCurrentDocumentStore.getState();
    void showDocumentChat(documentId, current.filePath === path && current.loaded ? current.content : null, path);
  }, [documentId, path]);

  const isDocument = path !== null && (isDocumentPath(path) || isVirtualPath(path));
  const manual = path?.startsWith('docs://') === true;
  return (
    <div className={styles.column} data-testid="chat-column">
      {documentId !== null && title !== null ? <ChatPanel documentId={documentId} title={title} editorDocumentId={documentId} /> : <EmptyChatPanel />}
      {documentId !== null && isDocument && !manual && <HighlightsRow documentId={documentId} />}
      {documentId !== null && isDocument && !manual && <QuickActionsBar documentId={documentId} />}
      <Omnibox
        documentId={documentId}
        disabled={path === null || manual}
        placeholder={isDocument ? 'Ask about this document or type /command...' : 'Type /command...'}
        {...(runningOstrel !== undefined ? { stopOstrelRun: () => cancelOstrelRun(runningOstrel) } : {})}
      />
    </div>
  );
}
