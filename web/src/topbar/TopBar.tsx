// The window's header: file actions on the left, the active tab's title in the middle (which opens
// the properties panel and, on a right click, the title menu), the panel toggles on the right.

import { useEffect, useRef, useState } from 'react';
import { Icon } from '../components/Icon';
import { Menu } from '../components/Menu';
import { ScrollingText } from '../components/ScrollingText';
import { formatShortcut } from '../keybindings/api';
import { effectiveBinding } from '../stores/commandRegistry';
import { reachableBinding } from '../keybindings/api';
import { ipcClient } from '../ipc/client';
import { useKeybindingsStore } from '../stores/keybindingsStore';
import { isMacPlatform } from '../files/platform';
import { getFileLabel, getFilePathTooltip } from '../files/pathHelpers';
import { isPreviewableFile, isVirtualPath } from '../files/fileKinds';
import { useLayoutStore } from '../stores/layoutStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { tabLabel } from '../documents/tabLabels';
import { getActiveEditor } from '../stores/activeEditor';
import { closeActiveTab, newDocument, renameFlow, reopenClosed, saveActive, saveActiveAs } from '../documents/documentCommands';
import { openExportDialog } from '../export/installExport';
import { toggleManual } from '../docs/openManual';
import { MANUAL_ROOT } from '../docs/manualIndex';
import { reportProblemFromMenu, suggestIdeaFromMenu } from '../support/installSupport';
import { SETTINGS_PATH, useOpenFilesStore } from '../stores/openFilesStore';
import { openDocumentFlow } from '../documents/openDocument';
import { openSettings } from '../stores/openSettings';
import { requestCloseTab } from '../saving/closeFlows';
import { PropertiesPanel } from './PropertiesPanel';
import { fileActions } from '../explorer/ExplorerMenu';
import { TopBarConversionActions } from '../conversion/ConversionActions';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { folderForNewDocuments } from '../templateLibrary/libraryRules';
import { newPlaybook } from '../templateLibrary/templateActions';
import { canSaveAsTemplate, ONLY_MARKDOWN_AS_TEMPLATE, saveActiveAsTemplate } from '../templateLibrary/templateCommands';
import { TemplateMenuItems } from '../templateLibrary/TemplateMenuItems';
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
  const [saveMenu, setSaveMenu] = useState<HTMLElement | null>(null);
  const [newMenu, setNewMenu] = useState<HTMLElement | null>(null);
  const [openMenu, setOpenMenu] = useState<HTMLElement | null>(null);
  const [helpMenu, setHelpMenu] = useState<HTMLElement | null>(null);
  const openChevron = useRef<HTMLButtonElement | null>(null);
  const helpChevron = useRef<HTMLButtonElement | null>(null);
  const canReopen = useOpenFilesStore((state) => state.recentlyClosed.length > 0);
  const newChevron = useRef<HTMLButtonElement | null>(null);
  const newMenuByKeyboard = useRef(false);
  const roots = useWorkspaceRootsStore((state) => state.roots);
  const newFolder = folderForNewDocuments(path, roots.map((root) => root.path));
  const titleRef = useRef<HTMLButtonElement | null>(null);
  const saveChevron = useRef<HTMLButtonElement | null>(null);
  // A save menu opened with the keyboard gives its first item the focus, and the chevron gets it back.
  const saveMenuByKeyboard = useRef(false);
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
    setSaveMenu(null);
    setNewMenu(null);
    setOpenMenu(null);
    setHelpMenu(null);
  }, [path]);

  useEffect(() => {
    if (newMenu === null || !newMenuByKeyboard.current) return;
    requestAnimationFrame(() => document.querySelector<HTMLElement>('[role="menu"][aria-label="More ways to start a document"] [role="menuitem"]:not([disabled])')?.focus());
  }, [newMenu]);

  const closeNewMenu = () => {
    setNewMenu(null);
    if (newMenuByKeyboard.current) newChevron.current?.focus();
    newMenuByKeyboard.current = false;
  };

  useEffect(() => {
    if (saveMenu === null || !saveMenuByKeyboard.current) return;
    requestAnimationFrame(() => document.querySelector<HTMLElement>('[role="menu"][aria-label="More ways to save"] [role="menuitem"]:not([disabled])')?.focus());
  }, [saveMenu]);

  const closeSaveMenu = () => {
    setSaveMenu(null);
    if (saveMenuByKeyboard.current) saveChevron.current?.focus();
    saveMenuByKeyboard.current = false;
  };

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
      <span className={styles.split}>
        <button
          type="button"
          className={styles.iconButton}
          title={withShortcut('New document', newBinding)}
          aria-label="New document"
          onClick={() => newDocument()}
          onContextMenu={(event) => {
            if (newFolder === '') return;
            event.preventDefault();
            newMenuByKeyboard.current = false;
            setNewMenu(newChevron.current);
          }}
        >
          <Icon name="file-plus" size={18} />
        </button>
        {newFolder !== '' && (
          <button ref={newChevron} type="button" className={styles.chevron} title="More ways to start a document" aria-label="More ways to start a document" aria-haspopup="menu"
            aria-expanded={newMenu !== null}
            onClick={(event) => {
              newMenuByKeyboard.current = event.detail === 0;
              setNewMenu(event.currentTarget);
            }}
          >
            <Icon name="chevron-down" size={12} />
          </button>
        )}
      </span>
      <span className={styles.split}>
        <button
          type="button"
          className={styles.iconButton}
          title={withShortcut('Open document', openBinding)}
          aria-label="Open document"
          onClick={() => void openDocumentFlow().catch(onOpenFailed)}
          onContextMenu={(event) => {
            event.preventDefault();
            setOpenMenu(openChevron.current);
          }}
        >
          <Icon name="folder-open" size={18} />
        </button>
        <button ref={openChevron} type="button" className={styles.chevron} title="More ways to open" aria-label="More ways to open" aria-haspopup="menu"
          aria-expanded={openMenu !== null}
          onClick={(event) => setOpenMenu(event.currentTarget)}
        >
          <Icon name="chevron-down" size={12} />
        </button>
      </span>
      {documentShown && (
        <>
          <span className={styles.split}>
            <button
              type="button"
              className={styles.iconButton}
              title={withShortcut('Save', saveBinding)}
              aria-label="Save"
              disabled={!saveEnabled}
              onClick={saveActive}
              onContextMenu={(event) => {
                if (foreignPreview) return;
                event.preventDefault();
                saveMenuByKeyboard.current = false;
                setSaveMenu(saveChevron.current);
              }}
            >
              <Icon name="save" size={18} />
            </button>
            {!foreignPreview && (
              <button ref={saveChevron} type="button" className={styles.chevron} title="More ways to save" aria-label="More ways to save" aria-haspopup="menu"
                aria-expanded={saveMenu !== null}
                onClick={(event) => {
                  saveMenuByKeyboard.current = event.detail === 0;
                  setSaveMenu(event.currentTarget);
                }}
              >
                <Icon name="chevron-down" size={12} />
              </button>
            )}
          </span>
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
      <span className={styles.split}>
        <button
          type="button"
          className={styles.iconButton}
          aria-pressed={onManual}
          title={docsLabel}
          aria-label={docsLabel}
          onClick={toggleManual}
          onContextMenu={(event) => {
            event.preventDefault();
            setHelpMenu(helpChevron.current);
          }}
        >
          <Icon name="help-circle" size={18} />
        </button>
        <button ref={helpChevron} type="button" className={styles.chevron} title="More help" aria-label="More help" aria-haspopup="menu"
          aria-expanded={helpMenu !== null}
          onClick={(event) => setHelpMenu(event.currentTarget)}
        >
          <Icon name="chevron-down" size={12} />
        </button>
      </span>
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
      <Menu anchor={saveMenu} onClose={closeSaveMenu} portal aria-label="More ways to save">
        {saveMenu !== null && (
          <Menu.Item
            shortcut={saveAsBinding ?? undefined}
            onClick={() => {
              closeSaveMenu();
              saveActiveAs();
            }}
          >
            Save As…
          </Menu.Item>
        )}
        {saveMenu !== null && (
          <Menu.Item
            disabled={!canSaveAsTemplate(path)}
            title={canSaveAsTemplate(path) ? undefined : ONLY_MARKDOWN_AS_TEMPLATE}
            onClick={() => {
              closeSaveMenu();
              saveActiveAsTemplate();
            }}
          >
            Save as Document Template
          </Menu.Item>
        )}
      </Menu>
      <Menu anchor={openMenu} onClose={() => setOpenMenu(null)} portal aria-label="More ways to open">
        {openMenu !== null && (
          <>
            <Menu.Item
              shortcut={openBinding ?? undefined}
              onClick={() => {
                setOpenMenu(null);
                void openDocumentFlow().catch(onOpenFailed);
              }}
            >
              Open Document…
            </Menu.Item>
            <Menu.Item
              shortcut={reopenBinding ?? undefined}
              disabled={!canReopen}
              onClick={() => {
                setOpenMenu(null);
                reopenClosed();
              }}
            >
              Reopen Closed Tab
            </Menu.Item>
          </>
        )}
      </Menu>
      <Menu anchor={helpMenu} onClose={() => setHelpMenu(null)} portal aria-label="More help">
        {helpMenu !== null && (
          <>
            <Menu.Item
              shortcut={docsBinding ?? undefined}
              onClick={() => {
                setHelpMenu(null);
                toggleManual();
              }}
            >
              {onManual ? 'Close Documentation' : 'Open Documentation'}
            </Menu.Item>
            <Menu.Separator />
            <Menu.Item
              onClick={() => {
                setHelpMenu(null);
                reportProblemFromMenu();
              }}
            >
              Report a Problem…
            </Menu.Item>
            <Menu.Item
              onClick={() => {
                setHelpMenu(null);
                suggestIdeaFromMenu();
              }}
            >
              Suggest an Idea…
            </Menu.Item>
          </>
        )}
      </Menu>
      <Menu anchor={newMenu} onClose={closeNewMenu} portal aria-label="More ways to start a document">
        {newMenu !== null && (
          <>
            <Menu.Item
              shortcut={newBinding ?? undefined}
              onClick={() => {
                closeNewMenu();
                newDocument(newFolder);
              }}
            >
              New Document
            </Menu.Item>
            <Menu.Item
              onClick={() => {
                closeNewMenu();
                void newPlaybook(newFolder);
              }}
            >
              New Playbook
            </Menu.Item>
            <Menu.Separator />
            <TemplateMenuItems folder={newFolder} limit={8} offerPlaybook={false} close={closeNewMenu} />
          </>
        )}
      </Menu>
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
