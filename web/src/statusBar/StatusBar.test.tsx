// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { AI_SETTINGS_DEFAULTS } from '../stores/aiSettingsRules';
import { useAuthStore } from '../auth/authStore';
import { useModelsStore } from '../stores/modelsStore';
import { ensureAiAvailable, closeBlockerPopover } from './availabilityGuard';
import { BlockerPopover } from './BlockerPopover';
import { StatusBar } from './StatusBar';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const SMALL = { id: 'small', display_name: 'Small Model' };
const LARGE = { id: 'large', display_name: 'Large Model' };
const installed = (roles: readonly string[]) => ({
  items: roles.map((role) => ({ id: `m-${role}`, display_name: role, role, quant: 'Q4_K_M', size_bytes: 1 })),
  total_used_bytes: 0,
  available_bytes: 0,
});
const WITH_CHAT_MODEL = installed(['chat']);

function engineBackend(extra: Record<string, (args: unknown) => unknown> = {}) {
  return installFakeBackend({
    local_engine_status: () => ({ backend: 'llamacpp', health: 'ready', current_model: SMALL, capabilities: null, models: [SMALL, LARGE], preferred_model: SMALL, last_error: null }),
    get_queue_stats: () => ({ pending: 0, processing: 0 }),
    set_setting: () => null,
    warm_local_engine: () => null,
    ...extra,
  });
}

const bar = () => render(<StatusBar showsDocument={false} dirty={false} readingProgress={null} zoom={100} />);

beforeEach(() => {
  useAiSettingsStore.setState({ ...AI_SETTINGS_DEFAULTS });
  useAuthStore.setState({ user: null, session: null });
  useModelsStore.setState({ storage: WITH_CHAT_MODEL });
  vi.mocked(toast.error).mockClear();
});
afterEach(() => {
  cleanup();
  closeBlockerPopover();
  setIpcClient(null);
});

describe('the mode chip', () => {
  it('names the running model in local mode and the missing account in cloud mode', async () => {
    engineBackend();
    bar();
    const chip = screen.getByTestId('mode-chip');
    await waitFor(() => expect(chip.textContent).toBe('Local · Small Model'));
    expect(chip.dataset.accel).toBe('cpu');
    act(() => useAiSettingsStore.setState({ llmMode: 'cloud' }));
    expect(chip.textContent).toBe('Cloud · Not signed in');
    expect(chip.dataset.tone).toBe('strong');
  });

  it('keeps the mode when the chosen model cannot be loaded, and says why', async () => {
    const fake = engineBackend({ set_local_chat_model: () => { throw new Error('Model not installed: large'); } });
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    useAuthStore.setState({ user: { id: 'u', email: 'ada@example.com' } });
    bar();
    await waitFor(() => expect(fake.calls.some((call) => call.command === 'local_engine_status')).toBe(true));
    fireEvent.click(screen.getByTestId('mode-chip'));
    // The Local row opens its submenu on hover; a press on it would choose local mode itself.
    fireEvent.pointerEnter(await screen.findByRole('menuitemradio', { name: /Local · Small Model/ }));
    fireEvent.click(await screen.findByRole('menuitemradio', { name: 'Large Model' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to switch model', { description: 'Model not installed: large' }));
    expect(useAiSettingsStore.getState().llmMode).toBe('cloud');
    expect(fake.calls.some((call) => call.command === 'set_setting')).toBe(false);
  });

  it('switches to local after the model was chosen', async () => {
    const fake = engineBackend({ set_local_chat_model: () => null });
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    useAuthStore.setState({ user: { id: 'u', email: 'ada@example.com' } });
    bar();
    fireEvent.click(screen.getByTestId('mode-chip'));
    fireEvent.pointerEnter(await screen.findByRole('menuitemradio', { name: /Local/ }));
    fireEvent.click(await screen.findByRole('menuitemradio', { name: 'Large Model' }));
    await waitFor(() => expect(useAiSettingsStore.getState().llmMode).toBe('local'));
    expect(fake.calls.map((call) => call.command)).toEqual(expect.arrayContaining(['set_local_chat_model', 'set_setting', 'warm_local_engine']));
  });
});

describe('the blocker popover', () => {
  it.each([
    ['with a chat model', WITH_CHAT_MODEL, ['Use Local AI', 'Sign In']],
    ['without a chat model', installed([]), ['Sign In']],
  ])('offers the sign-in for the cloud %s', (_, storage, labels) => {
    engineBackend();
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    useModelsStore.setState({ storage });
    render(<BlockerPopover />);
    act(() => expect(ensureAiAvailable({ point: { x: 10, y: 10 } })).toBe(false));
    const popover = screen.getByTestId('blocker-popover');
    expect(popover.textContent).toContain('Sign in to use Cloud AI');
    expect(Array.from(popover.querySelectorAll('button')).map((button) => button.textContent)).toEqual(labels);
    act(() => useAuthStore.setState({ user: { id: 'u', email: 'ada@example.com' } }));
    expect(screen.queryByTestId('blocker-popover')).toBeNull();
  });
});
