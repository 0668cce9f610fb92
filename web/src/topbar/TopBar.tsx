// The window's header: file actions on the left, the active tab's title in the middle (which opens
// the properties panel and, on a right click, the title menu), the panel toggles on the right.

import { useEffect, useRef, useState } from 'react';
import { Icon } from '../components/Icon';
import { Menu } from '../components/Menu';
import { ScrollingText } from '../components/ScrollingText';
import { formatShortcut, reachableBinding } from '../keybindings/api';
import { effectiveBinding } from '../stores/commandRegistry';
import { ipcClient } from '../ipc/client';
import { useKeybindingsStore } from '../stores/keybindingsStore';
import { isMacPlatform } from '../files/platform';
import { getFileLabel, getFilePathTooltip, MANUAL_ROOT } from '../files/pathHelpers';
import { isPreviewableFile, isVirtualPath } from '../files/fileKinds';
import { useLayoutStore } from '../stores/layoutStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { tabLabel, newDocument, renameFlow, reopenClosed, openDocumentFlow } from '../documents/api';
import { getActiveEditor } from '../stores/activeEditor';
import { closeActiveTab, saveActive, saveActiveAs, requestCloseTab } from '../saving/api';
import { openExportDialog } from '../export/api';
import { toggleManual } from '../docs/api';
import { reportProblemFromMenu, suggestIdeaFromMenu } from '../support/api';
import { SETTINGS_PATH, useOpenFilesStore } from '../stores/openFilesStore';
import { openSettings } from '../stores/openSettings';
import { PropertiesPanel } from './PropertiesPanel';
import { SplitButton } from './SplitButton';
import { fileActions } from '../explorer/api';
import { TopBarConversionActions } from '../conversion/api';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { folderForNewDocuments, newPlaybook, canSaveAsTemplate, ONLY_MARKDOWN_AS_TEMPLATE, saveActiveAsTemplate, TemplateMenuItems } from '../templateLibrary/api';
import styles from './TopBar.module.css';

export interface TopBarProps {
  readonly canUndo: boolean;
  readonly canRedo: boolean;
  readonly hasChatPanel: boolean;
  readonly onOpenFailed: (error: unknown) => void;
}

function useBindingText(commandId: string): string | null {
  const overrides = useKeybindingsStore((state) => state.overrides);
  const binding = reachableBinding(effectiveBinding(commandId, overrides), ipcClient().kind === 'bridge');
  return binding === null ? null : formatShortcut(binding, isMacPlatform());
}

const withShortcut = (label: string, shortcut: string | null) => (shortcut === null ? label : `${label} (${shortcut})`);

export function TopBar({ canUndo, canRedo, hasChatPanel, onOpenFailed }: TopBarProps) {
  const layout = useLayoutStore();
  const path = useDocumentsStore((state) => state.selectedPath);
  const dirty = useTabSnapshotsStore((state) => (path === null ? false : state.snapshots[path]?.isDirty === true));
  useVirtualDocumentsStore((state) => (path === null ? undefined : state.entries[path]?.title));
  const [panelOpen, setPanelOpen] = useState(false);
  const [titleMenu, setTitleMenu] = useState<{ x: number; y: number } | null>(null);
  const canReopen = useOpenFilesStore((state) => state.recentlyClosed.length > 0);
  const roots = useWorkspaceRootsStore((state) => state.roots);
  const newFolder = folderForNewDocuments(path, roots.map((root) => root.path));
  const titleRef = useRef<HTMLButtonElement | null>(null);
  const newBinding = useBindingText('file.new');
  const openBinding = useBindingText('file.open');
  const saveBinding = useBindingText('file.save');
  const saveAsBinding = useBindingText('file.saveAs');
  const closeBinding = useBindingText('tab.close');
  const chatBinding = useBindingText('view.toggleRightPanel');
  const reopenBinding = useBindingText('tab.reopenClosed');
  const docsBinding = useBindingText('help.openDocs');
  const mac = isMacPlatform();

  useEffect(() => {
    setPanelOpen(false);
    setTitleMenu(null);
  }, [path]);

  const documentShown = path !== null && path !== SETTINGS_PATH && !path.startsWith('docs://');
  const draft = isVirtualPath(path);
  const foreignPreview = path !== null && !draft && isPreviewableFile(path);
  const saveEnabled = draft || dirty;
  const title = path === null ? 'ostrel' : tabLabel(path);
  const onSettings = path === SETTINGS_PATH;
  const settingsTip = `${onSettings ? 'Close settings' : 'Settings'} (${formatShortcut('Cmd+,', mac)})`;
  const onManual = path !== null && path.startsWith(MANUAL_ROOT);
  const docsLabel = onManual ? 'Close documentation' : 'Documentation';

  return (
    <>
      <button
        type="button"
        className={styles.iconButton}
        aria-pressed={layout.sidebarPinned}
        title={layout.sidebarPinned ? 'Hide sidebar' : 'Show sidebar'}
        aria-label={layout.sidebarPinned ? 'Hide sidebar' : 'Show sidebar'}
        onClick={layout.toggleSidebar}
      >
        <Icon name="sidebar" size={18} />
      </button>
      <SplitButton
        icon="file-plus"
        label="New document"
        title={withShortcut('New document', newBinding)}
        onClick={() => newDocument()}
        menuLabel="More ways to start a document"
        keyboardFocus
        resetKey={path}
        menu={
          newFolder === ''
            ? undefined
            : (close) => (
                <>
                  <Menu.Item
                    shortcut={newBinding ?? undefined}
                    onClick={() => {
                      close();
                      newDocument(newFolder);
                    }}
                  >
                    New Document
                  </Menu.Item>
                  <Menu.Item
                    onClick={() => {
                      close();
                      void newPlaybook(newFolder);
                    }}
                  >
                    New Playbook
                  </Menu.Item>
                  <Menu.Separator />
                  <TemplateMenuItems folder={newFolder} limit={8} offerPlaybook={false} close={close} />
                </>
              )
        }
      />
      <SplitButton
        icon="folder-open"
        label="Open document"
        title={withShortcut('Open document', openBinding)}
        onClick={() => void openDocumentFlow().catch(onOpenFailed)}
        menuLabel="More ways to open"
        resetKey={path}
        menu={(close) => (
          <>
            <Menu.Item
              shortcut={openBinding ?? undefined}
              onClick={() => {
                close();
                void openDocumentFlow().catch(onOpenFailed);
              }}
            >
              Open Document…
            </Menu.Item>
            <Menu.Item
              shortcut={reopenBinding ?? undefined}
              disabled={!canReopen}
              onClick={() => {
                close();
                reopenClosed();
              }}
            >
              Reopen Closed Tab
            </Menu.Item>
          </>
        )}
      />
      {documentShown && (
        <>
          <SplitButton
            icon="save"
            label="Save"
            title={withShortcut('Save', saveBinding)}
            disabled={!saveEnabled}
            onClick={saveActive}
            menuLabel="More ways to save"
            keyboardFocus
            resetKey={path}
            menu={
              foreignPreview
                ? undefined
                : (close) => (
                    <>
                      <Menu.Item
                        shortcut={saveAsBinding ?? undefined}
                        onClick={() => {
                          close();
                          saveActiveAs();
                        }}
                      >
                        Save As…
                      </Menu.Item>
                      <Menu.Item
                        disabled={!canSaveAsTemplate(path)}
                        title={canSaveAsTemplate(path) ? undefined : ONLY_MARKDOWN_AS_TEMPLATE}
                        onClick={() => {
                          close();
                          saveActiveAsTemplate();
                        }}
                      >
                        Save as Document Template
                      </Menu.Item>
                    </>
                  )
            }
          />
          <button type="button" className={styles.iconButton} title="Export document" aria-label="Export document" onClick={openExportDialog}>
            <Icon name="download" size={18} />
          </button>
          <button type="button" className={styles.iconButton} title={mac ? 'Undo (⌘Z)' : 'Undo (Ctrl+Z)'} aria-label="Undo" disabled={!canUndo} onClick={() => getActiveEditor(path)?.undo()}>
            <Icon name="arrow-small-left" size={18} />
          </button>
          <button type="button" className={styles.iconButton} title={mac ? 'Redo (⌘⇧Z)' : 'Redo (Ctrl+Shift+Z)'} aria-label="Redo" disabled={!canRedo} onClick={() => getActiveEditor(path)?.redo()}>
            <Icon name="arrow-small-right" size={18} />
          </button>
        </>
      )}
      <div className={styles.centre}>
        {path === null ? (
          <span className={styles.product} data-testid="window-title">
            ostrel
          </span>
        ) : (
          <button
            ref={titleRef}
            type="button"
            className={styles.titleButton}
            data-testid="window-title"
            title={getFilePathTooltip(path)}
            aria-expanded={documentShown && !foreignPreview ? panelOpen : undefined}
            onClick={() => {
              if (documentShown && !foreignPreview) setPanelOpen(!panelOpen);
            }}
            onContextMenu={(event) => {
              event.preventDefault();
              setTitleMenu({ x: event.clientX, y: event.clientY });
            }}
          >
            {dirty && <span className={styles.dirtyDot} aria-label="Unsaved changes">•</span>}
            <ScrollingText text={title} />
            {documentShown && !foreignPreview && <Icon name={panelOpen ? 'chevron-up' : 'chevron-down'} size={12} />}
          </button>
        )}
        <TopBarConversionActions path={path} />
        {panelOpen && path !== null && <PropertiesPanel path={path} anchor={titleRef.current} onClose={() => setPanelOpen(false)} />}
      </div>
      <SplitButton
        icon="help-circle"
        label={docsLabel}
        title={docsLabel}
        pressed={onManual}
        onClick={toggleManual}
        menuLabel="More help"
        resetKey={path}
        menu={(close) => (
          <>
            <Menu.Item
              shortcut={docsBinding ?? undefined}
              onClick={() => {
                close();
                toggleManual();
              }}
            >
              {onManual ? 'Close Documentation' : 'Open Documentation'}
            </Menu.Item>
            <Menu.Separator />
            <Menu.Item
              onClick={() => {
                close();
                reportProblemFromMenu();
              }}
            >
              Report a Problem…
            </Menu.Item>
            <Menu.Item
              onClick={() => {
                close();
                suggestIdeaFromMenu();
              }}
            >
              Suggest an Idea…
            </Menu.Item>
          </>
        )}
      />
      <button
        type="button"
        className={styles.iconButton}
        aria-pressed={onSettings}
        title={settingsTip}
        aria-label={onSettings ? 'Close settings' : 'Settings'}
        onClick={() => (onSettings ? void requestCloseTab(SETTINGS_PATH) : openSettings())}
      >
        <Icon name="settings" size={18} />
      </button>
      {hasChatPanel && (
        <button
          type="button"
          className={styles.iconButton}
          aria-pressed={layout.rightPanelPinned}
          title={withShortcut(`${layout.rightPanelPinned ? 'Hide' : 'Show'} AI panel`, chatBinding)}
          aria-label={`${layout.rightPanelPinned ? 'Hide' : 'Show'} AI panel`}
          onClick={layout.toggleRightPanel}
        >
          <Icon name="sidebar-right" size={18} />
        </button>
      )}
      <Menu position={titleMenu} onClose={() => setTitleMenu(null)} portal aria-label="Document">
        {titleMenu !== null && path !== null && (
          <>
            <Menu.Item
              shortcut={closeBinding ?? undefined}
              onClick={() => {
                setTitleMenu(null);
                closeActiveTab();
              }}
            >
              Close
            </Menu.Item>
            {!draft && path !== SETTINGS_PATH && !path.startsWith('docs://') && (
              <>
                <Menu.Item
                  onClick={() => {
                    setTitleMenu(null);
                    navigator.clipboard.writeText(path).catch((error: unknown) => console.warn('Failed to copy path:', error));
                  }}
                >
                  Copy Path
                </Menu.Item>
                <Menu.Separator />
                {fileActions(path, getFileLabel(path), () => setTitleMenu(null), { withReveal: true, rename: renameFlow })}
              </>
            )}
          </>
        )}
      </Menu>
    </>
  );
}
