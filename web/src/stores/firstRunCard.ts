// When the welcome screen's "Turn on AI features" card shows, and its dismissal flag.

export const FIRST_RUN_AI_SEEN_KEY = 'ostrel:first-run-ai-seen';

export interface FirstRunFacts {
  /** The installed-model list was read at least once. */
  readonly modelsLoaded: boolean;
  readonly chatModelInstalled: boolean;
  readonly cloudUsable: boolean;
  readonly aiMode: 'local' | 'cloud';
  readonly dismissed: boolean;
}

export function shouldShowFirstRunCard(facts: FirstRunFacts): boolean {
  if (!facts.modelsLoaded || facts.chatModelInstalled || facts.dismissed) return false;
  return !(facts.cloudUsable && facts.aiMode === 'cloud');
}

function storage(): Pick<Storage, 'getItem' | 'setItem'> | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function isFirstRunCardDismissed(store = storage()): boolean {
  try {
    return store?.getItem(FIRST_RUN_AI_SEEN_KEY) === 'true';
  } catch {
    return false;
  }
}

export function dismissFirstRunCard(store = storage()): void {
  try {
    store?.setItem(FIRST_RUN_AI_SEEN_KEY, 'true');
  } catch (error) {
    console.warn('[FirstRun] could not store the dismissal:', error);
  }
}

/** Whether the model storage answer lists an installed chat model. */
export function hasInstalledChatModel(storageAnswer: unknown): boolean {
  if (storageAnswer === null || typeof storageAnswer !== 'object') return false;
  const items = (storageAnswer as { items?: unknown }).items;
  return Array.isArray(items) && items.some((item) => item !== null && typeof item === 'object' && (item as { role?: unknown }).role === 'chat');
}
