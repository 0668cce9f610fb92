// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { AI_SETTINGS_DEFAULTS } from '../stores/aiSettingsRules';
import { ActivityLine } from './ActivityLine';
import { INITIAL_ENGINE_STATUS } from '../stores/engineStatus';
import { useEngineStatusStore } from './engineStatusReader';

const TINY = { id: 'tiny', display_name: 'Tiny' };
const shown = () => screen.queryByTestId('activity-line')?.textContent ?? null;
const advance = async (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

beforeEach(() => {
  vi.useFakeTimers();
  installFakeBackend({ get_queue_stats: () => ({ pending: 2, processing: 0 }) });
  useAiSettingsStore.setState({ ...AI_SETTINGS_DEFAULTS, indexingEnabled: true });
  useEngineStatusStore.setState({ status: { ...INITIAL_ENGINE_STATUS, health: 'starting', models: [TINY] }, startingModel: 'Tiny', readyAt: null, asleepModel: null, asleepAt: null });
});
afterEach(() => {
  cleanup();
  setIpcClient(null);
  vi.useRealTimers();
});

describe('the activity line', () => {
  it('alternates its items every 4 seconds and shows a new one at once, for as long as it lasts', async () => {
    render(<ActivityLine />);
    // The queue figures arrive after the first drawing: the new item is shown at once.
    await advance(0);
    expect(shown()).toBe('2 documents queued for indexing');
    await advance(4_000);
    expect(shown()).toBe('Warming up Tiny');
    await advance(4_000);
    expect(shown()).toBe('2 documents queued for indexing');

    act(() => useEngineStatusStore.setState({ status: { ...INITIAL_ENGINE_STATUS, health: 'ready', current_model: TINY, models: [TINY] }, startingModel: null, readyAt: Date.now() }));
    expect(shown()).toBe('Tiny ready');
    await advance(6_000);
    expect(shown()).toBe('2 documents queued for indexing');

    act(() => useEngineStatusStore.setState({ status: { ...INITIAL_ENGINE_STATUS, models: [TINY] }, readyAt: null, asleepModel: 'Tiny', asleepAt: Date.now() }));
    expect(shown()).toBe('Tiny asleep, wakes on the next question');
    await advance(10_000);
    expect(shown()).toBe('2 documents queued for indexing');
  });

  it('shows nothing when nothing goes on, and no engine items in cloud mode', async () => {
    useAiSettingsStore.setState({ llmMode: 'cloud', indexingEnabled: false });
    render(<ActivityLine />);
    await advance(0);
    expect(shown()).toBeNull();
  });
});
