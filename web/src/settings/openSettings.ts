// The one way every caller opens Settings: the tab "settings://" is opened when needed, selected, and
// shows the named section.

import { SETTINGS_PATH, useOpenFilesStore } from '../documents/openFilesStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useSettingsNavigation } from './settingsSections';

export const isSettingsPath = (path: string | null): boolean => path !== null && path.startsWith(SETTINGS_PATH);

/** Opens the settings tab at `section` (its current section when none is named). */
export function openSettings(section?: string): void {
  if (section !== undefined) useSettingsNavigation.getState().setActiveSection(section);
  useOpenFilesStore.getState().openFile(SETTINGS_PATH);
  useDocumentsStore.getState().selectDocument(SETTINGS_PATH);
}
