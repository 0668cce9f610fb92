// Whether the chosen AI mode can answer, and what to tell the user when it cannot: the blocker with
// its actions, the mode chip's text, and the hint of the mode menu's rows.

export type AiMode = 'local' | 'cloud';
export type Availability = 'ready' | 'needs-model' | 'needs-auth';
export type BlockerActionType = 'switch_to_local' | 'switch_to_cloud' | 'login' | 'open_models' | 'choose_model';

export interface AvailabilityFacts {
  readonly mode: AiMode;
  /** The installed-model list was read at least once. */
  readonly modelsLoaded: boolean;
  readonly chatModelInstalled: boolean;
  readonly signedIn: boolean;
}

export interface BlockerAction {
  readonly id: string;
  readonly type: BlockerActionType;
  readonly label: string;
  readonly primary: boolean;
}

export interface Blocker {
  readonly reason: string;
  readonly title: string;
  readonly description: string;
  readonly actions: readonly BlockerAction[];
}

export type ChipTone = 'quiet' | 'strong' | 'error';

export interface ModeChipDescription {
  readonly mode: AiMode;
  readonly text: string;
  readonly title: string;
  readonly tone: ChipTone;
}

export const ACTION_ICONS: Readonly<Record<BlockerActionType, string>> = {
  switch_to_local: 'cpu',
  switch_to_cloud: 'globe',
  login: 'log-in',
  open_models: 'download',
  choose_model: 'cpu',
};

export function availabilityStatus(facts: AvailabilityFacts): Availability {
  if (facts.mode === 'local') return facts.modelsLoaded && !facts.chatModelInstalled ? 'needs-model' : 'ready';
  return facts.signedIn ? 'ready' : 'needs-auth';
}

const action = (id: string, type: BlockerActionType, label: string, primary = false): BlockerAction => ({ id, type, label, primary });

/** The blocker of a mode that is not ready; none when it is. */
export function blockerFor(status: Availability, facts: AvailabilityFacts): Blocker | null {
  let blocker: Blocker | null = null;
  if (status === 'needs-model' && facts.signedIn) {
    blocker = {
      reason: 'local_model_required',
      title: 'No local model installed',
      description: 'The cloud can run this now, or download a local model so the work stays on this computer.',
      actions: [action('switch-to-cloud', 'switch_to_cloud', 'Switch to Cloud', true), action('download-model', 'open_models', 'Download local model')],
    };
  } else if (status === 'needs-model') {
    blocker = {
      reason: 'local_model_required',
      title: 'No chat model installed',
      description: 'Download a local model to start. It runs entirely on your computer, nothing leaves the device.',
      actions: [action('download-model', 'open_models', 'Download model', true)],
    };
  } else if (status === 'needs-auth') {
    blocker = {
      reason: 'auth_required',
      title: 'Sign in to use Cloud AI',
      description: 'Cloud AI requires an account. Sign in to continue, or switch to local AI for free.',
      actions: [action('use-local', 'switch_to_local', 'Use Local AI'), action('sign-in', 'login', 'Sign In', true)],
    };
  }
  if (blocker === null || facts.chatModelInstalled) return blocker;
  // Switching to local cannot help while no chat model is installed.
  return { ...blocker, actions: blocker.actions.filter((item) => item.type !== 'switch_to_local') };
}

/** The blocker's primary action (its first one when none is primary), switch actions not counted. */
export function primaryAction(blocker: Blocker | null): BlockerAction | null {
  if (blocker === null) return null;
  const candidates = blocker.actions.filter((item) => item.type !== 'switch_to_local' && item.type !== 'switch_to_cloud');
  return candidates.find((item) => item.primary) ?? candidates[0] ?? null;
}

/** The chip of `mode`; `modelName` is the running model's name, else the preferred one's. */
export function describeModeChip(mode: AiMode, status: Availability, modelName: string | null): ModeChipDescription {
  if (mode === 'local') {
    if (status === 'needs-model') return { mode, text: 'Local · No model installed', title: 'Local AI needs a downloaded model. Click for options.', tone: 'strong' };
    return { mode, text: modelName !== null && modelName !== '' ? `Local · ${modelName}` : 'Local', title: 'Running locally, nothing leaves this device. Click to switch.', tone: 'quiet' };
  }
  if (status === 'needs-auth') return { mode, text: 'Cloud · Not signed in', title: 'Cloud AI needs an account. Click for options.', tone: 'strong' };
  return { mode, text: 'Cloud', title: 'Click to switch.', tone: 'quiet' };
}
