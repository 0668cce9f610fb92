// The application root: starts the page's long-lived services in their fixed order, installs the
// window key handler and decides what the centre of the window shows.

import { useEffect, useMemo } from 'react';
import { toast } from 'sonner';
import { MainLayout } from '../layout/MainLayout';
import { useLayoutStore } from '../layout/layoutStore';
import { useWindowKeyHandler, type CommandHandlers } from '../keybindings/useWindowKeyHandler';
import { useMenuSync } from '../keybindings/useMenuSync';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { getFileLabel, getFilePathTooltip } from '../files/pathHelpers';
import { requestWindowClose } from '../ipc/shell';
import { errorText } from '../ipc/answer';
import { runStartupSteps } from './startupRunner';
import { startupSteps } from './startupSteps';
import { EmptyState } from './EmptyState';
import { RecoveryPrompt } from './RecoveryPrompt';
import { openDocumentFlow } from './openDocument';
import styles from './App.module.css';

function DocumentFrame({ path }: { readonly path: string }) {
  return (
    <div className={styles.documentFrame} data-testid="document-frame">
      <h1 className={styles.documentTitle}>{getFileLabel(path)}</h1>
      <p className={styles.documentPath}>{getFilePathTooltip(path)}</p>
    </div>
  );
}

export function AppRoot() {
  const selectedPath = useDocumentsStore((state) => state.selectedPath);
  const recovery = useWorkspaceRootsStore((state) => state.recovery);

  useEffect(() => runStartupSteps(startupSteps()), []);

  const handlers = useMemo<CommandHandlers>(
    () => ({
      'file.open': () => {
        openDocumentFlow().catch((error: unknown) => {
          console.error('Failed to open document:', error);
          toast.error(`Failed to open file: ${errorText(error)}`);
          useLayoutStore.getState().setSidebarPinned(true);
        });
      },
      'view.toggleSidebar': () => useLayoutStore.getState().toggleSidebar(),
      'view.toggleRightPanel': () => useLayoutStore.getState().toggleRightPanel(),
      'tab.close': () => {
        const documents = useDocumentsStore.getState();
        if (documents.selectedPath !== null) documents.selectDocument(null);
        else requestWindowClose().catch((error: unknown) => console.warn('[App] window close failed:', error));
      },
    }),
    [],
  );
  useWindowKeyHandler(handlers);
  useMenuSync();

  const title = selectedPath === null ? 'Ostrel' : getFileLabel(selectedPath);
  return (
    <MainLayout
      title={title}
      centre={selectedPath === null ? <EmptyState /> : <DocumentFrame path={selectedPath} />}
      rightPanel={null}
      statusBar={null}
      dialogs={recovery !== null && <RecoveryPrompt state={recovery} />}
    />
  );
}
