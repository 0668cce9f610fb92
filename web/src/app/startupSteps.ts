// The application root's start-up steps, in their fixed order. Steps that belong to parts of the
// page not built yet take their place in this list when those parts arrive.

import { toast } from 'sonner';
import { editorSettings, settings, system } from '../ipc/api';
import { gcChatAttachments } from '../ipc/chatHistory';
import { listen } from '../ipc/client';
import { preloadSupportedExtensions } from '../stores/supportedExtensions';
import { useModelsStore } from '../stores/modelsStore';
import { startWebImports } from '../conversion/api';
import { startIndexingAtStartup } from '../stores/indexingStatus';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { isThemePreference, useThemeStore } from '../theme/colorScheme';
import { installCloseGuard, registerCloseFlush, setDirtyPathsSource, setUnloadRiskSource, setUnsavedChangesHandler } from '../stores/closeGuard';
import { isVirtualPath } from '../files/fileKinds';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { draftAutosave } from '../documents/api';
import { startDraftsAndRestore, handleWindowCloseWithUnsaved } from '../saving/api';
import { getActiveEditor } from '../stores/activeEditor';
import { startWorkspaceSync } from './workspaceSync';
import { openPaths } from '../stores/documentActions';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useAuthStore } from '../auth/api';
import { installOstrels } from '../ostrels/api';
import { connectPlaybookResults } from '../playbookCheck/api';
import type { StartupStep } from './startupRunner';
import type { Unlisten } from '../ipc/events';
import { EDITOR_SETTINGS_CHANGED_EVENT } from '../editor/settings/useEditorSettings';

export const MARKERS_V1_KEY = 'ostrel-markers-v1';
export const MIGRATION_MARKERS_SETTING = 'migration_doc_identity_v1_markers_cleared';
export const INSTALL_LOCATION_TOAST_MS = 15_000;

/** The start-up warnings for a program that runs from where it cannot update itself. */
export const INSTALL_LOCATION_WARNINGS: Readonly<Record<string, { readonly title: string; readonly description: string }>> = {
  disk_image: {
    title: 'Ostrel is running from the disk image',
    description: 'Drag Ostrel to your Applications folder and open it from there. Until then updates cannot install, and the app disappears when the image is ejected.',
  },
  translocated: {
    title: 'Ostrel is running from a temporary copy',
    description: 'Move Ostrel to your Applications folder and open it from there so updates can install.',
  },
};

/** The one-time clean-up of the markers stored before documents had stable ids. */
export async function runStartupMigration(storage: Pick<Storage, 'removeItem'> | null = globalThis.localStorage ?? null): Promise<void> {
  let done: string | null;
  try {
    done = await settings.get(MIGRATION_MARKERS_SETTING);
  } catch (error) {
    console.warn('[migrations] doc identity v1 cleanup skipped (settings unreachable):', error);
    return;
  }
  if (done === 'true') return;
  try {
    storage?.removeItem(MARKERS_V1_KEY);
    console.info(`[migrations] cleared ${MARKERS_V1_KEY} (doc identity refactor v1)`);
  } catch (error) {
    console.warn('[migrations] localStorage cleanup failed:', error);
  }
  await settings.set(MIGRATION_MARKERS_SETTING, 'true');
}

/** Reads the user's theme setting; an unreadable one keeps following the system. */
export async function loadThemePreference(): Promise<void> {
  const record = await editorSettings.get();
  const theme = record !== null && typeof record === 'object' ? (record as { theme?: unknown }).theme : undefined;
  useThemeStore.getState().setPreference(isThemePreference(theme) ? theme : 'system');
}

/**
 * Applies the theme setting now and again whenever the editor settings change (the Appearance
 * section's choice recolours the page at once, without a reload).
 */
export async function followThemePreference(): Promise<Unlisten> {
  const onChanged = () => void loadThemePreference().catch((error: unknown) => console.warn('[App] theme setting unavailable:', error));
  window.addEventListener(EDITOR_SETTINGS_CHANGED_EVENT, onChanged);
  const stop = () => window.removeEventListener(EDITOR_SETTINGS_CHANGED_EVENT, onChanged);
  try {
    await loadThemePreference();
  } catch (error) {
    console.warn('[App] theme setting unavailable:', error);
  }
  return stop;
}

/** The close guard with the page's unsaved tabs, its dialog and the draft flush. */
export function installDocumentCloseGuard(): () => void {
  setDirtyPathsSource(() => useTabSnapshotsStore.getState().getDirtyPaths());
  // Drafts outlive the page in their snapshots; only file tabs would lose text on an unload.
  setUnloadRiskSource(() => useTabSnapshotsStore.getState().getDirtyPaths().filter((path) => !isVirtualPath(path)));
  setUnsavedChangesHandler(handleWindowCloseWithUnsaved);
  const stopFlush = registerCloseFlush((reason) => draftAutosave.flush({ keepalive: reason === 'unload' }));
  const stopGuard = installCloseGuard();
  return () => {
    stopGuard();
    stopFlush();
    setUnsavedChangesHandler(null);
  };
}

/** "ostrel:frontmatter-changed" makes the editor reload the front matter of the current document. */
export function listenForFrontmatterChanges(): () => void {
  const onChange = (event: Event) => {
    const path = (event as CustomEvent<{ path?: unknown }>).detail?.path;
    if (typeof path === 'string' && path === useCurrentDocumentStore.getState().filePath) void getActiveEditor(path)?.reloadFrontmatter();
  };
  window.addEventListener('ostrel:frontmatter-changed', onChange);
  return () => window.removeEventListener('ostrel:frontmatter-changed', onChange);
}

function isPathList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

export function startupSteps(): StartupStep[] {
  return [
    { name: 'recipeRefresh', failureTag: '[App] recipe refresh failed:', run: installOstrels },
    { name: 'playbookResults', failureTag: '[App] playbook result cards failed:', run: connectPlaybookResults },
    { name: 'supportedExtensions', failureTag: '[supportedExtensions] preload failed:', run: preloadSupportedExtensions },
    { name: 'modelStorage', failureTag: '[App] model storage load failed:', run: () => useModelsStore.getState().loadStorage() },
    { name: 'deeplinks', failureTag: '[DeepLink] Failed to setup listener:', run: startWebImports },
    {
      name: 'installLocation',
      once: true,
      failureTag: '[App] install location check failed:',
      run: async () => {
        const issue = await system.getInstallLocationIssue().catch(() => null);
        const warning = typeof issue === 'string' ? INSTALL_LOCATION_WARNINGS[issue] : undefined;
        if (warning !== undefined) toast.warning(warning.title, { description: warning.description, duration: INSTALL_LOCATION_TOAST_MS });
      },
    },
    { name: 'indexing', failureTag: '[App] indexing start failed:', run: startIndexingAtStartup },
    { name: 'session', failureTag: '[App] session restore failed:', run: () => useAuthStore.getState().initialize() },
    { name: 'drafts', failureTag: '[App] draft snapshot hydration failed:', run: startDraftsAndRestore },
    { name: 'configRecovery', failureTag: '[App] settings recovery check failed:', run: () => useWorkspaceRootsStore.getState().loadRecoveryState() },
    { name: 'closeGuard', failureTag: '[App] close guard failed:', run: installDocumentCloseGuard },
    { name: 'aiSettings', failureTag: '[App] AI settings load failed:', run: () => useAiSettingsStore.getState().loadSettings() },
    { name: 'theme', failureTag: '[App] theme setting unavailable:', run: followThemePreference },
    {
      name: 'openRequests',
      failureTag: '[App] drainPendingOpenFiles failed:',
      run: async () => {
        // The event's paths also wait in the back end's queue; draining it here keeps them from
        // opening again at the next start of the page.
        const stop = listen<unknown>('open-files-requested', (payload) => {
          void system
            .drainPendingOpenFiles()
            .catch(() => [])
            .then((pending) => openPaths(isPathList(pending) && pending.length > 0 ? pending : isPathList(payload) ? payload : []));
        });
        const pending = await system.drainPendingOpenFiles().catch((error: unknown) => {
          console.warn('[App] drainPendingOpenFiles failed:', error);
          return [];
        });
        if (isPathList(pending)) openPaths(pending);
        return stop;
      },
    },
    { name: 'migration', once: true, failureTag: '[App] Startup migrations failed (non-fatal):', run: () => runStartupMigration() },
    { name: 'documents', failureTag: '[App] Filesystem sync failed (non-fatal):', run: () => startWorkspaceSync() },
    { name: 'frontmatterChanged', failureTag: '[App] front matter listener failed:', run: listenForFrontmatterChanges },
    { name: 'chatAttachmentsGc', once: true, failureTag: '[App] chat attachment collection failed:', run: () => gcChatAttachments([]).then(() => undefined, () => undefined) },
  ];
}
