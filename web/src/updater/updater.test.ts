import { describe, expect, it } from 'vitest';
import { advanceProgress, NO_PROGRESS } from './downloadProgress';
import { updateErrorMessage } from './updateMessages';
import { checkStatusText, initialUpdaterState, useUpdaterStore } from './updaterStore';
import type { DownloadEvent } from './updaterShell';

describe('updateErrorMessage', () => {
  it.each([
    ['Connection refused', 'Network error. Check your connection and try again.'],
    ['request TIMEOUT', 'Network error. Check your connection and try again.'],
    ['The signature of the package does not match', 'Update signature could not be verified. Please try again later.'],
    ['could not verify the package', 'Update signature could not be verified. Please try again later.'],
    ['No space left on device', 'Not enough disk space to install the update.'],
    ['cannot write to /opt/ostrel', 'Not enough disk space to install the update.'],
    ['network signature', 'Network error. Check your connection and try again.'],
    ['something else', 'Update failed. Try again later.'],
  ])('%j', (error, message) => expect(updateErrorMessage(new Error(error))).toBe(message));
});

describe('advanceProgress', () => {
  const run = (events: DownloadEvent[]) => events.reduce(advanceProgress, NO_PROGRESS).progress;
  it.each([
    ['a known length', [{ event: 'Started', data: { contentLength: 200 } }, { event: 'Progress', data: { chunkLength: 50 } }] as DownloadEvent[], 0.25],
    ['more than announced', [{ event: 'Started', data: { contentLength: 10 } }, { event: 'Progress', data: { chunkLength: 50 } }] as DownloadEvent[], 1],
    ['no length', [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 50 } }] as DownloadEvent[], 0],
    ['no length, finished', [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 5 } }, { event: 'Finished' }] as DownloadEvent[], 1],
  ])('%s', (_name, events, expected) => expect(run(events)).toBe(expected));
});

describe('updater store', () => {
  it('a failed download goes back to available with the message; a failed install stays ready', () => {
    useUpdaterStore.setState(initialUpdaterState);
    const store = useUpdaterStore.getState();
    store.setAvailable({ version: '2.0.0', notes: '' });
    store.startDownloading();
    expect(useUpdaterStore.getState()).toMatchObject({ variant: 'downloading', progress: 0 });
    store.setDownloadError(new Error('dns lookup failed'));
    expect(useUpdaterStore.getState()).toMatchObject({ variant: 'available', error: 'Network error. Check your connection and try again.' });
    store.markReady();
    store.setInstallError(new Error('boom'));
    expect(useUpdaterStore.getState()).toMatchObject({ variant: 'ready', error: 'Update failed. Try again later.' });
  });

  it.each([
    ['idle', null, 'Not checked yet'],
    ['checking', null, 'Checking…'],
    ['available', { version: '2.0.0', notes: '' }, 'Update available (v2.0.0)'],
    ['up-to-date', null, "You're up to date"],
    ['failed', null, 'Check failed'],
  ] as const)('status %s reads %j', (status, available, text) => {
    expect(checkStatusText({ lastCheckStatus: status, available })).toBe(text);
  });
});
