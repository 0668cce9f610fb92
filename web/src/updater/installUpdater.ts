// Starts the updater with the page: the start-up check once the settings allow it.

import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { scheduleStartupCheck } from './updateActions';

export function installUpdater(): () => void {
  return scheduleStartupCheck(() => useAiSettingsStore.getState().checkForUpdates);
}
