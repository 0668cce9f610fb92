// The AI settings as the back end's key-value settings hold them: the keys and the texts of their
// choices (declared by the back end, ipc/storedSettings.ts), the defaults and the reading rules that
// turn each stored text into a value (a value the rules do not know keeps the default), and the
// texts the setters write.

import { isIdleUnloadOption, LOCAL_IDLE_UNLOAD_DEFAULT } from '../ipc/localEngine';
import { SETTING_CHOICES, SETTING_KEYS } from '../ipc/storedSettings';

export { SETTING_KEYS };

export type ActiveProvider = (typeof SETTING_CHOICES.activeProvider)[number];
export type LlmMode = (typeof SETTING_CHOICES.llmMode)[number];
export type ContextWindowMode = (typeof SETTING_CHOICES.localContextWindowMode)[number];
export type ProseFont = (typeof SETTING_CHOICES.proseFont)[number];

export const PROSE_FONTS: readonly ProseFont[] = SETTING_CHOICES.proseFont;

/** The settings of the AI section, by their page names. */
type AiSettingName = Exclude<keyof typeof SETTING_KEYS, 'userInstructions'>;

export const AI_SETTING_NAMES = (Object.keys(SETTING_KEYS) as (keyof typeof SETTING_KEYS)[]).filter(
  (name): name is AiSettingName => name !== 'userInstructions',
);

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

/** The stored texts of the AI settings (null: not stored) and the indexing switch's answer. */
export type StoredAiSettings = { readonly [K in AiSettingName]: unknown } & { readonly indexingEnabled: unknown };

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
  const contextMode = oneOf(stored.localContextWindowMode, SETTING_CHOICES.localContextWindowMode) ?? defaults.localContextWindowMode;
  const chatModel = typeof stored.localChatModel === 'string' && stored.localChatModel !== '' ? stored.localChatModel : null;
  return {
    activeProvider: oneOf(stored.activeProvider, SETTING_CHOICES.activeProvider) ?? defaults.activeProvider,
    llmMode: oneOf(stored.llmMode, SETTING_CHOICES.llmMode) ?? defaults.llmMode,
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
export const runtimeDeviceText = (gpu: boolean): (typeof SETTING_CHOICES.localGpuAcceleration)[number] => (gpu ? 'auto' : 'cpu');
