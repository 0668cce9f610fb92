// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { useHubStore } from './hubStore';
import { useModelsStore } from '../stores/modelsStore';
import { ModelsSection } from './ModelsSection';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const HUB_INITIAL = useHubStore.getState();
const MODELS_INITIAL = useModelsStore.getState();
const fit = (badge: string, required = 4) => ({ badge, required_gb: required, available_gb: 12.5 });

function backend() {
  return installFakeBackend({
    list_curated_models: () => ({
      models: [
        { id: 'huge', display_name: 'Huge', role: 'chat', purpose: 'Too big', license: 'Apache-2.0', quants: [{ quant: 'Q4_K_M', size_bytes: 70e9, recommended: true, downloaded: false, compat: fit('red', 48) }] },
        {
          id: 'small',
          display_name: 'Small',
          role: 'chat',
          purpose: 'Fits',
          license: 'MIT',
          quants: [
            { quant: 'Q4_K_M', size_bytes: 2_500_000_000, recommended: true, downloaded: false, compat: fit('green') },
            { quant: 'Q8_0', size_bytes: 640_000_000, recommended: false, downloaded: false, compat: fit('yellow') },
          ],
        },
      ],
      recommended_model_id: 'small',
    }),
    model_storage: () => ({ items: [], total_used_bytes: 0, available_bytes: 500e9 }),
    get_indexing_stats: () => ({}),
    get_default_embedding_model: () => ({ name: 'bge-m3', dimensions: 1024 }),
    get_embedding_models: () => [],
    hf_search_models: () => ({ models: [{ id: 'o/split-repo', downloads: 12345, likes: 7, pipeline_tag: 'text-generation', gated: 'manual' }], next_cursor: null }),
    hf_repo_files: () => ({
      repo: 'o/split-repo',
      model_id: 'split-repo',
      gated: 'manual',
      license: null,
      files: [
        { path: 'm-Q4_K_M-00002-of-00003.gguf', quant: 'Q4_K_M', size_bytes: 5e9, downloaded: false, compat: fit('green'), split: { index: 2, total: 3 } },
        { path: 'm-Q2_K.gguf', quant: 'Q2_K', size_bytes: 999_000_000, downloaded: false, compat: fit('green'), split: null },
      ],
    }),
  });
}

beforeEach(() => {
  useHubStore.setState({ ...HUB_INITIAL, cache: {} });
  useModelsStore.setState({ ...MODELS_INITIAL, catalogue: [], storage: null, progress: {}, error: null });
});
afterEach(() => {
  cleanup();
  setIpcClient(null);
});

describe('the Models section', () => {
  it('lists the recommended model first with its quant kinds, and a red-only model needs more memory instead of a download', async () => {
    backend();
    render(<ModelsSection />);
    const cards = await screen.findAllByTestId('model-card');
    expect(cards.map((card) => card.getAttribute('data-model-id'))).toEqual(['small', 'huge']);
    expect(screen.getByText('Available models · 12.5 GB')).toBeTruthy();
    expect(within(cards[0]!).getByText('Recommended for this computer')).toBeTruthy();
    expect(within(cards[0]!).getAllByTestId('quant-row').map((row) => row.textContent)).toEqual(['Balanced Q4_K_M · 2.5 GBDownload', 'High quality Q8_0 · 640 MBDownload']);
    expect(within(cards[1]!).queryByText('Download')).toBeNull();
    expect(within(cards[1]!).getByText('Needs ~48 GB').getAttribute('title')).toBe('This computer has ~12.5 GB available for models');
    expect(await screen.findByText('— used · 500.0 GB free on disk')).toBeTruthy();
    expect(screen.getByText('No models on this computer yet. Download one below and chat without anything leaving your device.')).toBeTruthy();
  });

  it('a multi-part file of a repository cannot be downloaded and shows its part; a gated repository shows its banner', async () => {
    backend();
    render(<ModelsSection />);
    fireEvent.click(screen.getByText('Browse'));
    fireEvent.click(await screen.findByText('o/split-repo', {}, { timeout: 2000 }));
    const dialog = await screen.findByRole('dialog');
    expect(await within(dialog).findByText('Gated — requires approval on HuggingFace + a token in Settings')).toBeTruthy();
    expect(within(dialog).getByText('License: see model card')).toBeTruthy();
    const [split, single] = within(dialog).getAllByTestId('repo-file');
    const blocked = within(split!).getByText('Download') as HTMLButtonElement;
    expect(blocked.disabled).toBe(true);
    expect(blocked.title).toBe('Multi-part (split) models are not supported yet');
    expect(within(split!).getByText('Multi-part model (2/3) — pick a single-file quant instead.')).toBeTruthy();
    expect((within(single!).getByText('Download') as HTMLButtonElement).disabled).toBe(false);
  });
});
