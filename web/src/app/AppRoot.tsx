// The application root: starts the page's long-lived services in their fixed order, installs the
// window key handler and decides what the centre of the window shows.

import { useCallback, useEffect, useMemo, useState } from 'react';
import { toast } from 'sonner';
import { MainLayout, TabStrip } from '../layout/api';
import { useLayoutStore } from '../stores/layoutStore';
import { useWindowKeyHandler, type CommandHandlers, useMenuSync } from '../keybindings/api';
import { useOstrelCommands } from '../ostrels/api';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { errorText } from '../ipc/answer';
import { DocumentEditor } from '../documentEditor/DocumentEditor';
import { UnsavedChangesDialog, closeActiveTab, saveActive, saveActiveAs } from '../saving/api';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { TopBar } from '../topbar/api';
import { runStartupSteps } from './startupRunner';
import { startupSteps } from './startupSteps';
import { installSupport, reportProblemFromMenu, suggestIdeaFromMenu } from '../support/api';
import { installUpdater, UpdateBanner } from '../updater/api';
import { DocsTab, toggleManual } from '../docs/api';
import { WelcomeScreen } from '../firstRun/api';
import { RecoveryPrompt } from './RecoveryPrompt';
import { openDocumentFlow, newDocument, reopenClosed, followLink } from '../documents/api';
import { useSessionDocumentId } from './sessionDocumentId';
import { SettingsTab } from '../settings/api';
import { isSettingsPath, openSettings } from '../stores/openSettings';
import { focusGlobalSearch, installSearchCommand } from '../search/api';
import { StatusBar, BlockerPopover } from '../statusBar/api';
import { SignInDialog } from '../auth/api';
import { ChatColumn } from './ChatColumn';
import { focusOmnibox, installChat, PageSelectionMenu } from '../chat/api';
import { PlaybookCheckDialog } from '../playbookCheck/api';
import { TemplatePicker, installTemplateSlashCommands, openPickerForActiveTab, saveActiveAsTemplate } from '../templateLibrary/api';
import { useCsvStatsStore } from '../csv/api';
import { PreviewContainer } from '../previews/api';
import { ConvertCallToAction, offersConversion, usePairingSync } from '../conversion/api';
import { isPreviewableFile, isVirtualPath } from '../files/fileKinds';
import { ExportDialog, installExportCommand, openExportDialog } from '../export/api';
import { FillDialog, fillActiveDocument } from '../placeholders/api';
import styles from './App.module.css';

interface DocumentStats {
  readonly canUndo: boolean;
  readonly canRedo: boolean;
  readonly progress: number | null;
  readonly zoom: number;
}

const INITIAL_STATS: DocumentStats = { canUndo: false, canRedo: false, progress: null, zoom: 100 };

function AppStatusBar({ path, stats }: { readonly path: string | null; readonly stats: DocumentStats }) {
  const dirty = useTabSnapshotsStore((state) => (path === null ? false : state.snapshots[path]?.isDirty === true));
  const csvStats = useCsvStatsStore((state) => (state.stats !== null && state.stats.path === path ? state.stats : null));
  const showsDocument = path !== null && !isSettingsPath(path) && !path.startsWith('docs://');
  const csv = csvStats === null ? null : { rows: csvStats.rows, columns: csvStats.columns, selectedCell: csvStats.selectedCell };
  return <StatusBar showsDocument={showsDocument} dirty={dirty} readingProgress={showsDocument && csv === null ? stats.progress : null} zoom={showsDocument ? stats.zoom : 100} csv={csv} />;
}

const reportOpenFailure = (error: unknown) => {
  console.error('Failed to open document:', error);
  toast.error(`Failed to open file: ${errorText(error)}`);
  useLayoutStore.getState().setSidebarPinned(true);
};

export function AppRoot() {
  const selectedPath = useDocumentsStore((state) => state.selectedPath);
  const scrollTarget = useDocumentsStore((state) => state.pendingScrollTarget);
  const recovery = useWorkspaceRootsStore((state) => state.recovery);
  const documentId = useSessionDocumentId();
  const [stats, setStats] = useState<DocumentStats>(INITIAL_STATS);

  useEffect(() => runStartupSteps(startupSteps()), []);
  useEffect(() => installChat(), []);
  useEffect(() => installSearchCommand(), []);
  useEffect(() => installExportCommand(), []);
  useEffect(() => installTemplateSlashCommands(), []);
  useEffect(() => installSupport(), []);
  useEffect(() => installUpdater(), []);
  useEffect(() => setStats(INITIAL_STATS), [selectedPath]);
  usePairingSync(selectedPath);

  const ostrelCommands = useOstrelCommands();
  const handlers = useMemo<CommandHandlers>(
    () => ({
      'file.new': () => void newDocument(),
      'file.open': () => {
        openDocumentFlow().catch(reportOpenFailure);
      },
      'file.save': saveActive,
      'file.saveAs': saveActiveAs,
      'file.export': openExportDialog,
      'file.newFromTemplate': openPickerForActiveTab,
      'file.saveAsTemplate': saveActiveAsTemplate,
      'view.settings': () => openSettings(),
      'help.openDocs': toggleManual,
      'help.reportProblem': reportProblemFromMenu,
      'help.suggestIdea': suggestIdeaFromMenu,
      'view.toggleSidebar': () => useLayoutStore.getState().toggleSidebar(),
      'search.focusGlobal': () => focusGlobalSearch(),
      'placeholders.fill': () => void fillActiveDocument(),
      'view.toggleRightPanel': () => useLayoutStore.getState().toggleRightPanel(),
      'view.focusOmnibox': () => {
        useLayoutStore.getState().setRightPanelPinned(true);
        requestAnimationFrame(focusOmnibox);
      },
      'tab.close': closeActiveTab,
      'tab.reopenClosed': reopenClosed,
      ...ostrelCommands.handlers,
    }),
    [ostrelCommands.handlers],
  );
  useWindowKeyHandler(handlers, ostrelCommands.shortcuts);
  useMenuSync(ostrelCommands.entries);

  const onHistoryChange = useCallback((canUndo: boolean, canRedo: boolean) => setStats((current) => (current.canUndo === canUndo && current.canRedo === canRedo ? current : { ...current, canUndo, canRedo })), []);
  const onProgress = useCallback((progress: number | null) => setStats((current) => ({ ...current, progress })), []);
  const onZoom = useCallback((zoom: number) => setStats((current) => ({ ...current, zoom })), []);
  const onScrollTargetConsumed = useCallback(() => useDocumentsStore.getState().clearPendingScrollTarget(), []);

  let centre;
  if (selectedPath === null) centre = <WelcomeScreen />;
  else if (isSettingsPath(selectedPath)) centre = <SettingsTab />;
  else if (selectedPath.startsWith('docs://')) centre = <DocsTab key={selectedPath} path={selectedPath} />;
  else if (!isVirtualPath(selectedPath) && isPreviewableFile(selectedPath)) centre = <PreviewContainer key={selectedPath} filePath={selectedPath} />;
  else
    centre = (
      <DocumentEditor
        key={selectedPath}
        filePath={selectedPath}
        documentId={documentId}
        scrollTarget={scrollTarget}
        onScrollTargetConsumed={onScrollTargetConsumed}
        onHistoryChange={onHistoryChange}
        onReadingProgressChange={onProgress}
        onZoomChange={onZoom}
        onNavigateLink={(target) => void followLink(target, selectedPath)}
      />
    );

  return (
    <MainLayout
      topBar={<TopBar canUndo={stats.canUndo} canRedo={stats.canRedo} hasChatPanel onOpenFailed={reportOpenFailure} />}
      centre={
        <div className={styles.centreColumn}>
          <TabStrip />
          <div className={styles.centreBody}>{centre}</div>
        </div>
      }
      rightPanel={
        offersConversion(selectedPath) ? (
          <ConvertCallToAction path={selectedPath} />
        ) : selectedPath !== null && !isVirtualPath(selectedPath) && isPreviewableFile(selectedPath) ? null : (
          <ChatColumn documentId={documentId} />
        )
      }
      statusBar={<AppStatusBar path={selectedPath} stats={stats} />}
      dialogs={
        <>
          {recovery !== null && <RecoveryPrompt state={recovery} />}
          <UnsavedChangesDialog />
          <SignInDialog />
          <BlockerPopover />
          <PageSelectionMenu />
          <PlaybookCheckDialog />
          <ExportDialog />
          <FillDialog />
          <TemplatePicker />
          <UpdateBanner />
        </>
      }
    />
  );
}
