import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../ipc/testing';
import { SETTING_KEYS } from '../ipc/storedSettings';
import { setIpcClient } from '../ipc/client';
import { AI_SETTINGS_DEFAULTS } from '../stores/aiSettingsRules';
import { SETTING_NOT_SAVED_TITLE, useAiSettingsStore } from '../stores/aiSettingsStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A back end whose key-value settings are `stored`; `refuse` lists the keys whose writes fail. */
function backend(stored: Record<string, string>, refuse: readonly string[] = [], extra: Record<string, (args: unknown) => unknown> = {}) {
  return installFakeBackend({
    get_setting: (args) => stored[(args as { key: string }).key] ?? null,
    set_setting: (args) => {
      const { key, value } = args as { key: string; value: string };
      if (refuse.includes(key)) throw new Error('The settings could not be written: disk full');
      stored[key] = value;
      return null;
    },
    get_indexing_enabled: () => false,
    warm_local_engine: () => null,
    apply_local_idle_unload: () => null,
    apply_local_runtime_device: () => null,
    ...extra,
  });
}

beforeEach(() => {
  useAiSettingsStore.setState({ ...AI_SETTINGS_DEFAULTS, isLoading: false, error: null });
  vi.mocked(toast.error).mockClear();
});
afterEach(() => setIpcClient(null));

describe('the AI settings store', () => {
  it('loads the ten values with their reading rules', async () => {
    const fake = backend({ llm_mode: 'cloud', local_idle_unload_minutes: '45', local_runtime_device: 'auto', prose_font: 'atkinson', check_for_updates: 'false' });
    fake.handlers.get_indexing_enabled = () => true;
    await useAiSettingsStore.getState().loadSettings();
    expect(useAiSettingsStore.getState()).toMatchObject({
      llmMode: 'cloud',
      localIdleUnloadMinutes: 30,
      localGpuAcceleration: true,
      proseFont: 'atkinson',
      checkForUpdates: false,
      indexingEnabled: true,
      isLoading: false,
      error: null,
    });
    expect(fake.calls.filter((call) => call.command === 'get_setting')).toHaveLength(9);
  });

  it('keeps the defaults and the error when the load fails', async () => {
    backend({ llm_mode: 'cloud' }, [], { get_indexing_enabled: () => { throw new Error('Database is locked'); } });
    await useAiSettingsStore.getState().loadSettings();
    expect(useAiSettingsStore.getState()).toMatchObject({ llmMode: 'local', error: 'Database is locked', isLoading: false });
  });

  it('warms the engine only when the mode changes to local', async () => {
    const fake = backend({});
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    await useAiSettingsStore.getState().setLLMMode('local');
    await useAiSettingsStore.getState().setLLMMode('local');
    await settled();
    expect(fake.calls.map((call) => call.command)).toEqual(['set_setting', 'warm_local_engine', 'set_setting']);
  });

  it('writes the device as text and then applies it', async () => {
    const stored: Record<string, string> = {};
    const fake = backend(stored);
    expect(await useAiSettingsStore.getState().setLocalGpuAcceleration(true)).toBe(true);
    expect(stored.local_runtime_device).toBe('auto');
    expect(fake.calls.map((call) => call.command)).toEqual(['set_setting', 'apply_local_runtime_device']);
  });

  it('keeps a refused write for this run and tells the user', async () => {
    const fake = backend({}, [SETTING_KEYS.llmMode]);
    expect(await useAiSettingsStore.getState().setLLMMode('cloud')).toBe(false);
    expect(useAiSettingsStore.getState().llmMode).toBe('cloud');
    expect(toast.error).toHaveBeenCalledWith(SETTING_NOT_SAVED_TITLE, expect.objectContaining({ description: expect.stringContaining('disk full') }));
    expect(fake.calls.some((call) => call.command === 'warm_local_engine')).toBe(false);
  });

  it('does not apply an idle limit whose write failed', async () => {
    const fake = backend({}, [SETTING_KEYS.localIdleUnloadMinutes]);
    expect(await useAiSettingsStore.getState().setLocalIdleUnloadMinutes(5)).toBe(false);
    expect(fake.calls.some((call) => call.command === 'apply_local_idle_unload')).toBe(false);
  });

  it('changes the chat model and the indexing switch only when their command succeeds', async () => {
    const fake = backend({}, [], {
      set_local_chat_model: () => { throw new Error('Model not installed: tiny'); },
      enable_semantic_search: () => { throw new Error('No embedding model installed'); },
      disable_semantic_search: () => null,
    });
    await expect(useAiSettingsStore.getState().setLocalChatModel('tiny')).rejects.toThrow('Model not installed: tiny');
    await expect(useAiSettingsStore.getState().setIndexingEnabled(true)).rejects.toThrow('No embedding model installed');
    expect(useAiSettingsStore.getState()).toMatchObject({ localChatModel: null, indexingEnabled: false });
    fake.handlers.set_local_chat_model = () => null;
    await useAiSettingsStore.getState().setLocalChatModel('tiny');
    expect(useAiSettingsStore.getState().localChatModel).toBe('tiny');
    expect(fake.calls.find((call) => call.command === 'set_local_chat_model')?.args).toEqual({ modelId: 'tiny' });
    expect(fake.calls.some((call) => call.command === 'set_setting')).toBe(false);
  });
});
