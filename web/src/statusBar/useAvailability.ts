// The availability of the AI modes from the live stores, and what each blocker action does.

import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useModelsStore } from '../stores/modelsStore';
import { useAuthStore } from '../auth/api';
import { openSignInDialog } from '../auth/api';
import { openSettings } from '../stores/openSettings';
import { hasInstalledChatModel } from '../stores/firstRunCard';
import { availabilityStatus, blockerFor, type AiMode, type Availability, type AvailabilityFacts, type Blocker, type BlockerAction } from './availability';

export interface ModeAvailability {
  readonly facts: AvailabilityFacts;
  readonly status: Availability;
  readonly blocker: Blocker | null;
}

function availabilityOf(facts: AvailabilityFacts): ModeAvailability {
  const status = availabilityStatus(facts);
  return { facts, status, blocker: blockerFor(status, facts) };
}

/** The availability of `mode` (the current AI mode when none is named), following the stores. */
export function useAvailability(mode?: AiMode): ModeAvailability {
  const current = useAiSettingsStore((state) => state.llmMode);
  const storage = useModelsStore((state) => state.storage);
  const signedIn = useAuthStore((state) => state.user !== null);
  return availabilityOf({ mode: mode ?? current, modelsLoaded: storage !== null, chatModelInstalled: hasInstalledChatModel(storage), signedIn });
}

/** The same, read once (for the guard before an AI request). */
export function currentAvailability(mode: AiMode = useAiSettingsStore.getState().llmMode): ModeAvailability {
  const storage = useModelsStore.getState().storage;
  return availabilityOf({ mode, modelsLoaded: storage !== null, chatModelInstalled: hasInstalledChatModel(storage), signedIn: useAuthStore.getState().user !== null });
}

export function runBlockerAction(action: BlockerAction): void {
  switch (action.type) {
    case 'switch_to_local':
      void useAiSettingsStore.getState().setLLMMode('local');
      break;
    case 'switch_to_cloud':
      void useAiSettingsStore.getState().setLLMMode('cloud');
      break;
    case 'login':
      openSignInDialog();
      break;
    case 'open_models':
      openSettings('models');
      break;
    case 'choose_model':
      openSettings('ai');
      break;
  }
}
