// The AI settings as the back end's key-value settings hold them: the keys, the defaults and the
// reading rules that turn each stored text into a value (a value the rules do not know keeps the
// default), and the texts the setters write.

import { isIdleUnloadOption, LOCAL_IDLE_UNLOAD_DEFAULT, LOCAL_IDLE_UNLOAD_SETTING_KEY, LOCAL_RUNTIME_DEVICE_SETTING_KEY } from '../ipc/localEngine';

export type ActiveProvider = 'Local' | 'Cloud';
export type LlmMode = 'local' | 'cloud';
export type ContextWindowMode = 'auto' | 'manual';
export type ProseFont = 'liberation-sans' | 'opendyslexic' | 'atkinson' | 'lexend';

export const PROSE_FONTS: readonly ProseFont[] = ['liberation-sans', 'opendyslexic', 'atkinson', 'lexend'];

export const SETTING_KEYS = {
  activeProvider: 'active_provider',
  llmMode: 'llm_mode',
  localChatModel: 'local_chat_model',
  localContextWindowMode: 'local_context_window_mode',
  localContextWindowValue: 'local_context_window_value',
  localIdleUnloadMinutes: LOCAL_IDLE_UNLOAD_SETTING_KEY,
  localGpuAcceleration: LOCAL_RUNTIME_DEVICE_SETTING_KEY,
  proseFont: 'prose_font',
  checkForUpdates: 'check_for_updates',
} as const;

export interface AiSettingsValues {
  activeProvider: ActiveProvider;
  llmMode: LlmMode;
  localChatModel: string | null;
  localContextWindowMode: ContextWindowMode;
  localContextWindowValue: number;
  localIdleUnloadMinutes: number;
  localGpuAcceleration: boolean;
  indexingEnabled: boolean;
  proseFont: ProseFont;
  checkForUpdates: boolean;
}

export const AI_SETTINGS_DEFAULTS: AiSettingsValues = {
  activeProvider: 'Local',
  llmMode: 'local',
  localChatModel: null,
  localContextWindowMode: 'auto',
  localContextWindowValue: 0,
  localIdleUnloadMinutes: LOCAL_IDLE_UNLOAD_DEFAULT,
  localGpuAcceleration: false,
  indexingEnabled: false,
  proseFont: 'liberation-sans',
  checkForUpdates: true,
};

/** The stored texts of the nine keys (null: not stored) and the indexing switch's answer. */
export type StoredAiSettings = { readonly [K in keyof typeof SETTING_KEYS]: unknown } & { readonly indexingEnabled: unknown };

const oneOf = <T extends string>(value: unknown, allowed: readonly T[]): T | undefined =>
  typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : undefined;

/** A positive whole number written in decimal, else 0. */
export function readContextWindowValue(text: unknown): number {
  if (typeof text !== 'string' || !/^\s*\d+\s*$/.test(text)) return 0;
  const value = Number(text);
  return Number.isSafeInteger(value) && value > 0 ? value : 0;
}

/** A stored idle limit that is one of the offered choices; anything else (blank, "45") is none. */
export function readIdleUnloadMinutes(text: unknown): number | undefined {
  if (typeof text !== 'string' || text.trim() === '') return undefined;
  const value = Number(text);
  return isIdleUnloadOption(value) ? value : undefined;
}

/** Applies the reading rules to the stored values. */
export function readAiSettings(stored: StoredAiSettings): AiSettingsValues {
  const defaults = AI_SETTINGS_DEFAULTS;
  const contextMode = oneOf(stored.localContextWindowMode, ['auto', 'manual'] as const) ?? defaults.localContextWindowMode;
  const chatModel = typeof stored.localChatModel === 'string' && stored.localChatModel !== '' ? stored.localChatModel : null;
  return {
    activeProvider: oneOf(stored.activeProvider, ['Local', 'Cloud'] as const) ?? defaults.activeProvider,
    llmMode: oneOf(stored.llmMode, ['local', 'cloud'] as const) ?? defaults.llmMode,
    localChatModel: chatModel,
    localContextWindowMode: contextMode,
    // The value counts only in manual mode; in automatic mode the engine picks the window itself.
    localContextWindowValue: contextMode === 'manual' ? readContextWindowValue(stored.localContextWindowValue) : 0,
    localIdleUnloadMinutes: readIdleUnloadMinutes(stored.localIdleUnloadMinutes) ?? defaults.localIdleUnloadMinutes,
    localGpuAcceleration: typeof stored.localGpuAcceleration === 'string' && stored.localGpuAcceleration.trim().toLowerCase() === 'auto',
    indexingEnabled: stored.indexingEnabled === true,
    proseFont: oneOf(stored.proseFont, PROSE_FONTS) ?? defaults.proseFont,
    checkForUpdates: stored.checkForUpdates !== 'false',
  };
}

/** The device setting's stored text. */
export const runtimeDeviceText = (gpu: boolean): string => (gpu ? 'auto' : 'cpu');
