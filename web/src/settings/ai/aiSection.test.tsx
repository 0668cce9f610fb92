// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../auth/authStore';
import { ConfirmProvider } from '../../dialogs/DialogHost';
import { setIpcClient } from '../../ipc/client';
import { installFakeBackend } from '../../ipc/testing';
import { SETTING_KEYS } from '../../ipc/storedSettings';
import { formatModelSize, progressLabel } from '../../models/modelSizes';
import { useModelsStore } from '../../stores/modelsStore';
import { useEngineStatusStore } from '../../statusBar/engineStatusReader';
import { INITIAL_ENGINE_STATUS } from '../../stores/engineStatus';
import { AI_SETTINGS_DEFAULTS } from '../../stores/aiSettingsRules';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { useSettingsNavigation } from '../../stores/settingsSections';
import { AiSection } from './AiSection';
import { contextSliderRange, embeddingModelLabel, embeddingOffer, engineModelLine, formatBytes1024, indexFiguresLine, recommendationDotLeft, recommendationFor, sliderValue } from './aiSectionRules';
import { useIndexingFigures } from '../../stores/indexingStatsStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const CHAT = { id: 'big-chat', display_name: 'Big Chat', context_length: 131072, param_billions: 8 };
const storage = (roles: readonly string[]) => ({ items: roles.map((role) => ({ id: `m-${role}`, display_name: role, role, quant: 'Q4_K_M', size_bytes: 1 })), total_used_bytes: 0, available_bytes: 0 });

function backend(health: string, extra: Record<string, (args: unknown) => unknown> = {}) {
  return installFakeBackend({
    local_engine_status: () => ({ backend: 'llamacpp', health, current_model: health === 'ready' ? CHAT : null, capabilities: null, models: [CHAT], preferred_model: CHAT, last_error: health === 'unhealthy' ? 'llama-server exited' : null }),
    model_storage: () => storage(['chat']),
    list_curated_models: () => ({
      models: [{ id: 'bge-m3', display_name: 'BGE M3', role: 'embedding', quants: [{ quant: 'F16', size_bytes: 468_000_000, recommended: true, downloaded: false, compat: null }] }],
      recommended_model_id: null,
    }),
    get_indexing_stats: () => ({ embeddedChunks: 0, totalDocuments: 3, embeddedDocuments: 0 }),
    get_default_embedding_model: () => ({ name: 'bge-m3', dimensions: 1024 }),
    get_embedding_models: () => [{ name: 'bge-m3', dimensions: 1024 }],
    set_setting: () => null,
    apply_local_context_window: () => null,
    unload_local_model: () => null,
    load_local_model: () => null,
    ...extra,
  });
}

const section = () =>
  render(
    <ConfirmProvider>
      <AiSection />
    </ConfirmProvider>,
  );

beforeEach(() => {
  useAiSettingsStore.setState({ ...AI_SETTINGS_DEFAULTS, llmMode: 'local', localChatModel: 'big-chat' });
  useAuthStore.setState({ user: null, session: null });
  useModelsStore.setState({ catalogue: [], storage: null, progress: {}, pendingSemanticEnable: false, error: null });
  useEngineStatusStore.setState({ status: INITIAL_ENGINE_STATUS });
  useIndexingFigures.setState({ embeddedChunks: 0, totalDocuments: 0, embeddedDocuments: 0, modelDimensions: 0, defaultModelName: null, knownModels: [], loaded: false });
});
afterEach(() => {
  cleanup();
  setIpcClient(null);
});

describe('the AI section rules', () => {
  it('recommends 16K for an 8-billion model with a 131072-token context, and its slider reaches 131072', () => {
    const recommendation = recommendationFor(CHAT);
    expect(recommendation).toMatchObject({ ctx: 16384, label: '16K' });
    const range = contextSliderRange(CHAT);
    expect(range).toEqual({ min: 4096, max: 131072, step: 2048 });
    expect(sliderValue(0, range, 16384)).toBe(16384);
    expect(sliderValue(500_000, range, 16384)).toBe(131072);
    expect(contextSliderRange(null).max).toBe(49152);
    expect(recommendationDotLeft(4096, range)).toEqual({ share: 0, correctionPx: 8 });
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536 * 1024, '1.5 MB'],
    [5 * 1024 ** 3, '5.0 GB'],
  ])('writes %d bytes as %s', (bytes, text) => expect(formatBytes1024(bytes)).toBe(text));

  it.each([
    [0, '—'],
    [468_000_000, '468 MB'],
    [4_368_439_584, '4.4 GB'],
  ])('writes a model of %d bytes as %s', (bytes, text) => expect(formatModelSize(bytes)).toBe(text));

  it('writes the figures, the status model line, the progress label and the offered variant', () => {
    expect(indexFiguresLine(1, 256, 1024)).toBe('1 document · 256 chunks · 1.0 MB');
    expect(engineModelLine({ ...INITIAL_ENGINE_STATUS, current_model: CHAT, capabilities: { context_length: 8192 } })).toBe('Big Chat · ~8K context');
    expect(engineModelLine({ ...INITIAL_ENGINE_STATUS, current_model: { id: 'x', display_name: 'X', context_length: 512 } })).toBe('X');
    expect([
      progressLabel({ downloaded: 1, total: 4, status: 'downloading', error: null }),
      progressLabel({ downloaded: 0, total: 0, status: 'downloading', error: null }),
      progressLabel({ downloaded: 3, total: 4, status: 'verifying', error: null }),
    ]).toEqual(['25%', 'Downloading…', 'Verifying…']);
    const quants = [
      { quant: 'Q8_0', size_bytes: 2, recommended: false, downloaded: false, compat: null },
      { quant: 'Q4_K_M', size_bytes: 1, recommended: true, downloaded: false, compat: null },
    ];
    const catalogue = [{ id: 'bge-m3', display_name: 'BGE', role: 'embedding' as const, purpose: '', license: '', license_url: null, context_length: null, param_billions: null, quants }];
    expect(embeddingOffer(catalogue, 'bge-m3')?.quant.quant).toBe('Q4_K_M');
    expect(embeddingOffer(catalogue, 'other')).toBeNull();
  });

  it.each([
    ['an installed hub model by its display name', 'TinyOrg__tiny-embed-GGUF', 'Tiny Embed'],
    ['a catalogue model that is not installed by its catalogue name', 'bge-m3', 'BGE-M3 (multilingual)'],
    ['a model known to neither by its index name', 'old-model', 'old-model'],
  ])('names %s', (_case, name, shown) => {
    const installed = [{ id: 'TinyOrg__tiny-embed-GGUF', display_name: 'Tiny Embed' }];
    const catalogue = [{ id: 'bge-m3', display_name: 'BGE-M3 (multilingual)', role: 'embedding' as const, purpose: '', license: '', license_url: null, context_length: null, param_billions: null, quants: [] }];
    expect(embeddingModelLabel(name, installed, catalogue)).toBe(shown);
  });
});

describe('the AI section', () => {
  it('offers Unload while the engine runs and Retry only while it is unhealthy', async () => {
    backend('ready');
    section();
    const unload = await screen.findByRole('button', { name: 'Unload' });
    expect(screen.queryByRole('button', { name: 'Retry' })).toBeNull();
    expect(screen.getByTestId('engine-panel').textContent).toContain('Running');
    cleanup();

    const fake = backend('unhealthy');
    section();
    fireEvent.click(await screen.findByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(fake.calls.some((call) => call.command === 'load_local_model')).toBe(true));
    expect(fake.calls.find((call) => call.command === 'load_local_model')?.args).toEqual({ modelId: 'big-chat' });
    expect(screen.getByTestId('engine-panel').textContent).toContain('llama-server exited');
    expect(screen.queryByRole('button', { name: 'Unload' })).toBeNull();
    expect(unload).toBeDefined();
  });

  it('without an embedding model the indexing box cannot be ticked and the download offer points to the model', async () => {
    backend('stopped');
    section();
    const box = await screen.findByRole('checkbox', { name: 'Enable semantic indexing' });
    await waitFor(() => expect((box as HTMLInputElement).disabled).toBe(true));
    expect(box.getAttribute('aria-describedby')).toBe('semantic-search-model-hint');
    expect(await screen.findByRole('button', { name: 'Download BGE M3 · 468 MB' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'or pick a different model' }));
    expect(useModelsStore.getState().pendingSemanticEnable).toBe(true);
    expect(useSettingsNavigation.getState().activeSection).toBe('models');
  });

  it('coming back with the pending flag and an installed embedding model switches indexing on', async () => {
    const fake = backend('stopped', { model_storage: () => storage(['chat', 'embedding']), enable_semantic_search: () => null });
    useModelsStore.setState({ pendingSemanticEnable: true });
    section();
    await waitFor(() => expect(fake.calls.some((call) => call.command === 'enable_semantic_search')).toBe(true));
    expect(useModelsStore.getState().pendingSemanticEnable).toBe(false);
    await waitFor(() => expect(useAiSettingsStore.getState().indexingEnabled).toBe(true));
  });

  it('Auto stores the value 0, Manual starts at the recommended size, and the dot goes back to Auto', async () => {
    const fake = backend('ready');
    useAiSettingsStore.setState({ localContextWindowMode: 'manual', localContextWindowValue: 20480 });
    section();
    fireEvent.click(screen.getByText('Advanced'));
    expect((await screen.findByTestId('context-window-value')).textContent).toContain('20,480 tokens (20K) · Manual override — click the dot to reset to optimal');
    fireEvent.click(screen.getByRole('button', { name: 'Reset to optimal (16K)' }));
    expect(useAiSettingsStore.getState()).toMatchObject({ localContextWindowMode: 'auto', localContextWindowValue: 0 });
    fireEvent.click(screen.getByRole('button', { name: 'Manual' }));
    expect(useAiSettingsStore.getState()).toMatchObject({ localContextWindowMode: 'manual', localContextWindowValue: 16384 });
    expect(screen.getByTestId('context-window-value').textContent).toContain('16,384 tokens (16K) · On the recommended size — drag to override');
    const writes = () => fake.calls.filter((call) => call.command === 'set_setting').map((call) => call.args);
    await waitFor(() => expect(writes()).toHaveLength(4));
    expect(writes()).toEqual([
      { key: SETTING_KEYS.localContextWindowMode, value: 'auto' },
      { key: SETTING_KEYS.localContextWindowValue, value: '0' },
      { key: SETTING_KEYS.localContextWindowMode, value: 'manual' },
      { key: SETTING_KEYS.localContextWindowValue, value: '16384' },
    ]);
    // The engine applies the change once the changes rest, or when the control goes away.
    expect(fake.calls.filter((call) => call.command === 'apply_local_context_window')).toHaveLength(0);
    cleanup();
    await waitFor(() => expect(fake.calls.filter((call) => call.command === 'apply_local_context_window')).toHaveLength(1));
  });

  it('a failed clearing of the embeddings is told, not only logged', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend('stopped', {
      get_indexing_stats: () => ({ embeddedChunks: 256, totalDocuments: 3, embeddedDocuments: 1 }),
      clear_all_embeddings: () => {
        throw new Error('The index is locked.');
      },
    });
    section();
    fireEvent.click(screen.getByText('Advanced'));
    fireEvent.click(await screen.findByRole('button', { name: 'Clear all embeddings (~1.0 MB)' }));
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain('Clear all embeddings?');
    expect(dialog.textContent).toContain('This will remove all 256 embeddings.');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Clear' })));
    expect(await screen.findByText('Failed to clear embeddings: The index is locked.')).toBeTruthy();
    expect(log).toHaveBeenCalledWith('Failed to clear embeddings:', expect.anything());
    log.mockRestore();
  });

  it('in cloud mode a signed-out user gets the sign-in hint, whose button opens the Account section', async () => {
    backend('stopped');
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    section();
    expect(screen.getByTestId('ai-section').textContent).toContain('Cloud AI runs your analyses on Ostrel\'s servers');
    expect(screen.queryByTestId('engine-panel')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(useSettingsNavigation.getState().activeSection).toBe('account');
  });
});
