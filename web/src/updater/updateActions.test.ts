import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({
  canUpdate: vi.fn<() => Promise<boolean>>(),
  checkForUpdate: vi.fn(),
  downloadUpdate: vi.fn(),
  installUpdate: vi.fn(),
  restartProgram: vi.fn(),
}));
const channel = vi.hoisted(() => vi.fn<() => Promise<string>>());
vi.mock('./updaterShell', () => shell);
vi.mock('../ipc/api', () => ({ system: { getDistributionChannel: channel } }));

import { resetHeldUpdate, runUpdateCheck, scheduleStartupCheck, STARTUP_CHECK_DELAY_MS } from './updateActions';
import { updateOfferView } from './updateOffer';
import { initialUpdaterState, useUpdaterStore } from './updaterStore';

const handle = (rid: number) => ({ rid, version: '9.9.0', currentVersion: '1.6.1', date: null, body: null });

beforeEach(() => {
  vi.useFakeTimers();
  useUpdaterStore.setState(initialUpdaterState);
  resetHeldUpdate();
  for (const fn of Object.values(shell)) fn.mockReset();
  channel.mockReset();
});
afterEach(() => vi.useRealTimers());

describe('the start-up check', () => {
  it.each([
    ['a build that can update itself', 'direct', true, 1],
    ['a build without an update key', 'direct', false, 0],
    ['a shell that cannot say', 'direct', 'fails', 0],
    ['the store channel', 'microsoft_store', true, 0],
  ] as const)('%s', async (_name, answer, canUpdate, checks) => {
    channel.mockResolvedValue(answer);
    if (canUpdate === 'fails') shell.canUpdate.mockRejectedValue(new Error('no such operation'));
    else shell.canUpdate.mockResolvedValue(canUpdate);
    shell.checkForUpdate.mockResolvedValue(null);
    scheduleStartupCheck(() => true);
    await vi.advanceTimersByTimeAsync(STARTUP_CHECK_DELAY_MS * 2);
    expect(shell.checkForUpdate).toHaveBeenCalledTimes(checks);
    if (answer === 'direct') expect(useUpdaterStore.getState().canUpdate).toBe(canUpdate === true);
  });
});

describe('checking again while an update is known', () => {
  it('keeps a downloaded update ready and its handle for the install', async () => {
    shell.checkForUpdate.mockResolvedValueOnce(handle(1)).mockResolvedValueOnce(handle(2));
    await runUpdateCheck();
    useUpdaterStore.getState().markReady();
    useUpdaterStore.getState().dismissBanner();
    await runUpdateCheck();
    const state = useUpdaterStore.getState();
    expect(state).toMatchObject({ variant: 'ready', lastCheckStatus: 'available' });
    const offer = updateOfferView(state, '9.9.0');
    expect(offer.message).toBe('Version 9.9.0 ready');
    expect(offer.action?.label).toBe('Restart');
    offer.action?.run();
    await vi.waitFor(() => expect(shell.installUpdate).toHaveBeenCalledWith(handle(1)));
  });

  it.each([
    [{ variant: 'available', progress: null, error: null, retryHelps: true }, 'New version 9.9.0', 'Download'],
    [{ variant: 'available', progress: null, error: 'Network error. Check your connection and try again.', retryHelps: true }, 'Update failed: Network error. Check your connection and try again.', 'Retry'],
    [{ variant: 'downloading', progress: 0.5, error: null, retryHelps: true }, 'Downloading 9.9.0 · 50%', null],
    [{ variant: 'ready', progress: 1, error: null, retryHelps: true }, 'Version 9.9.0 ready', 'Restart'],
    [{ variant: 'ready', progress: 1, error: 'Another copy of the program is changing its folder /opt/x; try again once it has finished.', retryHelps: true }, 'Install failed: Another copy of the program is changing its folder /opt/x; try again once it has finished.', 'Retry'],
    [{ variant: 'ready', progress: 1, error: 'The update package does not hold ostrel-window.so, which the program needs to start; it was not installed.', retryHelps: false }, 'Install failed: The update package does not hold ostrel-window.so, which the program needs to start; it was not installed.', null],
  ] as const)('the offer of %j', (state, message, label) => {
    const offer = updateOfferView(state, '9.9.0');
    expect(offer.message).toBe(message);
    expect(offer.action?.label ?? null).toBe(label);
  });
});
