// The one way every caller opens Settings: the tab "settings://" is opened when needed, selected, and
// shows the named section.

import { SETTINGS_PATH, useOpenFilesStore } from './openFilesStore';
import { useDocumentsStore } from './documentsStore';
import { requestSettingsSection } from './settingsSections';

export const isSettingsPath = (path: string | null): boolean => path !== null && path.startsWith(SETTINGS_PATH);

/**
 * Opens the settings tab at `section` (its current section when none is named). An editor there with
 * unsaved edits is asked first; the tab is shown either way.
 */
export function openSettings(section?: string): void {
  if (section !== undefined) void requestSettingsSection(section);
  useOpenFilesStore.getState().openFile(SETTINGS_PATH);
  useDocumentsStore.getState().selectDocument(SETTINGS_PATH);
}
