// The page's AI settings: the AI mode, the local engine's settings, semantic indexing, the update
// check and the prose font, loaded once at start and followed live by every reader.
//
// Setters change the store at once and then write. A write the back end refuses keeps the new value
// for this run and tells the user, since the next start reads the old one again. The two setters
// that run a command first (the chat model, the indexing switch) change the store only when the
// command succeeded and pass its failure on to the caller.

import { create } from 'zustand';
import { toast } from 'sonner';
import { localEngine, settings } from '../ipc/api';
import { errorText } from '../ipc/answer';
import {
  AI_SETTING_NAMES,
  AI_SETTINGS_DEFAULTS,
  readAiSettings,
  runtimeDeviceText,
  SETTING_KEYS,
  type ActiveProvider,
  type AiSettingsValues,
  type ContextWindowMode,
  type LlmMode,
  type ProseFont,
  type StoredAiSettings,
} from './aiSettingsRules';

export interface AiSettingsState extends AiSettingsValues {
  isLoading: boolean;
  error: string | null;
  loadSettings(): Promise<void>;
  /** The write setters answer whether the back end took the change (a refusal was already shown). */
  setActiveProvider(provider: ActiveProvider): Promise<boolean>;
  setLLMMode(mode: LlmMode): Promise<boolean>;
  /** Null clears the choice. */
  setLocalChatModel(modelId: string | null): Promise<void>;
  setLocalContextWindowMode(mode: ContextWindowMode): Promise<boolean>;
  setLocalContextWindowValue(tokens: number): Promise<boolean>;
  setLocalIdleUnloadMinutes(minutes: number): Promise<boolean>;
  setLocalGpuAcceleration(enabled: boolean): Promise<boolean>;
  setIndexingEnabled(enabled: boolean): Promise<void>;
  setCheckForUpdates(enabled: boolean): Promise<boolean>;
  setProseFont(font: ProseFont): Promise<boolean>;
}

export const SETTING_NOT_SAVED_TITLE = 'Setting not saved';

function reportFailure(what: string, error: unknown): void {
  console.error(what, error);
  toast.error(SETTING_NOT_SAVED_TITLE, {
    id: 'ai-settings-write',
    description: `${errorText(error)} The change holds until Ostrel closes.`,
  });
}

/** Writes one setting; a refusal is logged and shown. */
async function write(key: string, value: string): Promise<boolean> {
  try {
    await settings.set(key, value);
    return true;
  } catch (error) {
    reportFailure(`[aiSettings] Failed to save ${key}:`, error);
    return false;
  }
}

/** Writes one setting and then tells the engine to apply it. */
async function writeAndApply(key: string, value: string, apply: () => Promise<unknown>): Promise<boolean> {
  if (!(await write(key, value))) return false;
  try {
    await apply();
    return true;
  } catch (error) {
    reportFailure(`[aiSettings] Failed to apply ${key}:`, error);
    return false;
  }
}

export const useAiSettingsStore = create<AiSettingsState>()((set, get) => ({
  ...AI_SETTINGS_DEFAULTS,
  isLoading: false,
  error: null,

  loadSettings: async () => {
    set({ isLoading: true, error: null });
    try {
      const [texts, indexingEnabled] = await Promise.all([
        Promise.all(AI_SETTING_NAMES.map(async (name) => [name, await settings.get(SETTING_KEYS[name])] as const)),
        settings.getIndexingEnabled(),
      ]);
      const stored = { ...Object.fromEntries(texts), indexingEnabled } as StoredAiSettings;
      set({ ...readAiSettings(stored), isLoading: false });
    } catch (error) {
      console.error('[aiSettings] Failed to load settings:', error);
      set({ isLoading: false, error: errorText(error) });
    }
  },

  setActiveProvider: async (provider) => {
    set({ activeProvider: provider });
    return write(SETTING_KEYS.activeProvider, provider);
  },

  setLLMMode: async (mode) => {
    const previous = get().llmMode;
    set({ llmMode: mode });
    const written = await write(SETTING_KEYS.llmMode, mode);
    // Loading the preferred model in the background: the first question does not wait for it.
    if (mode === 'local' && previous !== 'local') {
      localEngine.warmUp().catch((error: unknown) => console.warn('[aiSettings] Failed to warm the local engine:', error));
    }
    return written;
  },

  setLocalChatModel: async (modelId) => {
    try {
      await localEngine.setLocalChatModel(modelId);
    } catch (error) {
      console.error('Failed to set local chat model:', error);
      throw error;
    }
    set({ localChatModel: modelId });
  },

  setLocalContextWindowMode: async (mode) => {
    set({ localContextWindowMode: mode });
    return write(SETTING_KEYS.localContextWindowMode, mode);
  },

  setLocalContextWindowValue: async (tokens) => {
    set({ localContextWindowValue: tokens });
    return write(SETTING_KEYS.localContextWindowValue, String(Math.trunc(tokens)));
  },

  setLocalIdleUnloadMinutes: async (minutes) => {
    set({ localIdleUnloadMinutes: minutes });
    return writeAndApply(SETTING_KEYS.localIdleUnloadMinutes, String(minutes), () => localEngine.applyIdleUnload());
  },

  setLocalGpuAcceleration: async (enabled) => {
    set({ localGpuAcceleration: enabled });
    return writeAndApply(SETTING_KEYS.localGpuAcceleration, runtimeDeviceText(enabled), () => localEngine.applyRuntimeDevice());
  },

  setIndexingEnabled: async (enabled) => {
    try {
      if (enabled) await settings.enableSemanticSearch();
      else await settings.disableSemanticSearch();
    } catch (error) {
      console.error('Failed to set indexing enabled:', error);
      throw error;
    }
    set({ indexingEnabled: enabled });
  },

  setCheckForUpdates: async (enabled) => {
    set({ checkForUpdates: enabled });
    return write(SETTING_KEYS.checkForUpdates, enabled ? 'true' : 'false');
  },

  setProseFont: async (font) => {
    set({ proseFont: font });
    return write(SETTING_KEYS.proseFont, font);
  },
}));
