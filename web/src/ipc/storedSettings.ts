// Generated from the key-value settings' table (src/database/stored_settings.hpp)
// by `cmake --build build --target page-declarations`; a back-end test fails while this file
// differs from what the declaration gives. Do not edit it by hand.

/** The keys of the key-value settings known by name, by the page's names for them. */
export const SETTING_KEYS = {
  activeProvider: 'active_provider',
  llmMode: 'llm_mode',
  localChatModel: 'local_chat_model',
  localContextWindowMode: 'local_context_window_mode',
  localContextWindowValue: 'local_context_window_value',
  localIdleUnloadMinutes: 'local_idle_unload_minutes',
  localGpuAcceleration: 'local_runtime_device',
  proseFont: 'prose_font',
  checkForUpdates: 'check_for_updates',
  userInstructions: 'user_instructions',
} as const;

/** The texts a setting is written as, where it holds one of a few. */
export const SETTING_CHOICES = {
  activeProvider: ['Local', 'Cloud'],
  llmMode: ['local', 'cloud'],
  localContextWindowMode: ['auto', 'manual'],
  localGpuAcceleration: ['cpu', 'auto'],
  proseFont: ['liberation-sans', 'opendyslexic', 'atkinson', 'lexend'],
  checkForUpdates: ['true', 'false'],
} as const;
