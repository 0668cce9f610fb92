import { describe, expect, it } from 'vitest';
import { advanceProgress, NO_PROGRESS } from './downloadProgress';
import { IpcError } from '../ipc/answer';
import { installErrorMessage, installRetryHelps, updateErrorMessage } from './updateMessages';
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

describe('an install that fails', () => {
  // The back end's own sentences: each says why, and what the user can do instead.
  const refusal = (message: string) => new IpcError('plugin:updater|install', 400, message);
  it.each([
    ['The update package does not hold ostrel-window.so, which the program needs to start; it was not installed.', false],
    ['The update package does not hold the program ostrel; it was not installed.', false],
    ['The program\'s folder /opt/ostrel cannot be changed by this user (Permission denied); update the program as the folder\'s owner or download the new version manually.', false],
    ['The program runs from the shared folder /usr/bin; install the new version with the system\'s package manager instead.', false],
    ['No update with the id 3 is known; check for updates again.', false],
    ['Another copy of the program is changing its folder /opt/ostrel; try again once it has finished.', true],
    ['The new version could not be put in place: /opt/ostrel/ostrel: No space left on device', true],
    ['The list of the program\'s files could not be written: Input/output error', true],
  ])('%j: shown as it is, retry helps: %s', (sentence, retryHelps) => {
    const message = installErrorMessage(refusal(sentence));
    expect(message).toBe(sentence);
    expect(installRetryHelps(message)).toBe(retryHelps);
  });

  it.each([
    ['a call cut off by the network', new TypeError('Failed to fetch: connection reset'), 'Network error. Check your connection and try again.'],
    ['a failure of no words', new Error('boom'), 'Update failed. Try again later.'],
  ])('%s', (_name, error, message) => expect(installErrorMessage(error)).toBe(message));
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
    expect(useUpdaterStore.getState()).toMatchObject({ variant: 'ready', error: 'Update failed. Try again later.', retryHelps: true });
    store.setInstallError(new IpcError('plugin:updater|install', 400, 'The update package does not hold the program ostrel; it was not installed.'));
    expect(useUpdaterStore.getState()).toMatchObject({
      variant: 'ready',
      error: 'The update package does not hold the program ostrel; it was not installed.',
      retryHelps: false,
    });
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
