// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { AI_SETTINGS_DEFAULTS } from '../stores/aiSettingsRules';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useModelsStore } from '../stores/modelsStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const INITIAL = useModelsStore.getState();

interface Disk {
  files: { id: string; role: string; quant: string }[];
}

/** A back end with a two-model catalogue whose downloads and deletions change `disk`. */
function backend(disk: Disk, extra: Record<string, (args: unknown) => unknown> = {}) {
  const catalogue = () => ({
    models: [
      { id: 'chat-a', display_name: 'Chat A', role: 'chat', quants: [{ quant: 'Q4_K_M', size_bytes: 10, recommended: true, downloaded: disk.files.some((file) => file.id === 'chat-a'), compat: { badge: 'green', required_gb: 1, available_gb: 8 } }] },
      { id: 'chat-b', display_name: 'Chat B', role: 'chat', quants: [{ quant: 'Q8_0', size_bytes: 20, recommended: false, downloaded: disk.files.some((file) => file.id === 'chat-b'), compat: null }] },
    ],
    recommended_model_id: 'chat-a',
  });
  return installFakeBackend({
    list_curated_models: catalogue,
    model_storage: () => ({ items: disk.files.map((file) => ({ ...file, display_name: file.id, size_bytes: 10 })), total_used_bytes: 10, available_bytes: 100 }),
    download_model: (args) => {
      const { modelId, quant } = args as { modelId: string; quant: string };
      disk.files.push({ id: modelId, role: 'chat', quant });
      return null;
    },
    delete_model: (args) => {
      const { modelId, quant } = args as { modelId: string; quant: string };
      disk.files = disk.files.filter((file) => !(file.id === modelId && file.quant === quant));
      return null;
    },
    set_local_chat_model: () => null,
    ...extra,
  });
}

beforeEach(() => {
  useModelsStore.setState({ ...INITIAL, catalogue: [], storage: null, progress: {}, error: null, pendingSemanticEnable: false });
  useAiSettingsStore.setState({ ...AI_SETTINGS_DEFAULTS });
});
afterEach(() => setIpcClient(null));

describe('the models store', () => {
  it('makes the first downloaded chat model the chosen one, and a second one does not replace it', async () => {
    const fake = backend({ files: [] });
    expect(await useModelsStore.getState().download('chat-a', 'Q4_K_M')).toBe('done');
    expect(useAiSettingsStore.getState().localChatModel).toBe('chat-a');
    expect(useModelsStore.getState().progress).toEqual({}); // the catalogue shows the quant downloaded
    expect(useModelsStore.getState().storage?.items.map((item) => item.id)).toEqual(['chat-a']);
    await useModelsStore.getState().download('chat-b', 'Q8_0');
    expect(useAiSettingsStore.getState().localChatModel).toBe('chat-a');
    expect(fake.calls.filter((call) => call.command === 'set_local_chat_model').map((call) => call.args)).toEqual([{ modelId: 'chat-a' }]);
  });

  it('a cancelled download leaves no entry; a failed one keeps its message until the next download of the key', async () => {
    let failure = 'download cancelled by user';
    backend({ files: [] }, {
      download_model: () => {
        throw new Error(failure);
      },
    });
    expect(await useModelsStore.getState().download('chat-a', 'Q4_K_M')).toBe('cancelled');
    expect(useModelsStore.getState().progress).toEqual({});
    failure = 'The server answered 503.';
    expect(await useModelsStore.getState().download('chat-a', 'Q4_K_M')).toBe('failed');
    expect(useModelsStore.getState().progress['chat-a:Q4_K_M']).toMatchObject({ status: 'error', error: 'The server answered 503.' });
    expect(useAiSettingsStore.getState().localChatModel).toBeNull();
  });

  it("deleting the chosen model's last file clears the choice; deleting one of its two files keeps it", async () => {
    const disk = { files: [{ id: 'chat-a', role: 'chat', quant: 'Q4_K_M' }, { id: 'chat-a', role: 'chat', quant: 'Q8_0' }] };
    const fake = backend(disk);
    useAiSettingsStore.setState({ localChatModel: 'chat-a' });
    await useModelsStore.getState().remove('chat-a', 'Q8_0');
    expect(useAiSettingsStore.getState().localChatModel).toBe('chat-a');
    await useModelsStore.getState().remove('chat-a', 'Q4_K_M');
    expect(useAiSettingsStore.getState().localChatModel).toBeNull();
    expect(fake.calls.filter((call) => call.command === 'set_local_chat_model').map((call) => call.args)).toEqual([{ modelId: null }]);
  });

  it('applies progress events: a new payload replaces the entry, "cancelled" removes it, others are ignored', () => {
    const apply = useModelsStore.getState().applyProgress;
    apply({ model_id: 'chat-a', quant: 'Q4_K_M', downloaded: 5, total: 10, status: 'downloading', error: null });
    apply({ model_id: 'chat-b', quant: 'Q8_0', downloaded: 0, total: 0, status: 'resuming' });
    apply({ model_id: 'chat-b', status: 'downloading' });
    apply({ model_id: 'chat-b', quant: 'Q8_0', status: 'exploded' });
    expect(useModelsStore.getState().progress).toEqual({
      'chat-a:Q4_K_M': { downloaded: 5, total: 10, status: 'downloading', error: null },
      'chat-b:Q8_0': { downloaded: 0, total: 0, status: 'resuming', error: null },
    });
    apply({ model_id: 'chat-a', quant: 'Q4_K_M', downloaded: 5, total: 10, status: 'cancelled' });
    expect(Object.keys(useModelsStore.getState().progress)).toEqual(['chat-b:Q8_0']);
  });

  it('a catalogue failure is kept as the banner error; a storage failure only logged', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    installFakeBackend({
      list_curated_models: () => {
        throw new Error('The catalogue could not be read.');
      },
      model_storage: () => {
        throw new Error('No models folder.');
      },
    });
    await useModelsStore.getState().loadCatalogue();
    await useModelsStore.getState().loadStorage();
    expect(useModelsStore.getState()).toMatchObject({ error: 'The catalogue could not be read.', storage: null, isLoading: false });
    expect(log).toHaveBeenCalledWith('Failed to load model storage:', expect.anything());
    log.mockRestore();
  });
});
