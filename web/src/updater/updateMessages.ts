// The user's sentence for a failed update download or install. A download's failure is told by
// words in the error; an install's is the back end's own sentence, which says why and what to do
// ("The update package does not hold ostrel-window.so, which the program needs to start; it was not
// installed."), and decides whether trying again can help.

import { IpcError } from '../ipc/answer';

const RULES: readonly { words: readonly string[]; message: string }[] = [
  { words: ['network', 'connection', 'timeout', 'dns'], message: 'Network error. Check your connection and try again.' },
  { words: ['signature', 'verify'], message: 'Update signature could not be verified. Please try again later.' },
  { words: ['disk', 'space', 'write'], message: 'Not enough disk space to install the update.' },
];

export const UPDATE_FAILED_MESSAGE = 'Update failed. Try again later.';

export function updateErrorMessage(error: unknown): string {
  const text = (error instanceof Error ? error.message : String(error)).toLowerCase();
  return RULES.find((rule) => rule.words.some((word) => text.includes(word)))?.message ?? UPDATE_FAILED_MESSAGE;
}

/** An install's failure: the back end's refusal as it is; a failure of the call itself by its words. */
export function installErrorMessage(error: unknown): string {
  if (error instanceof IpcError && error.message.trim() !== '') return error.message;
  return updateErrorMessage(error);
}

// What the back end's install refusals say where the same install can only fail again: the
// package lacks what the program needs, the folder is not this user's or is the system's, the
// folder or the offer is gone; each names another way (a manual download, the package manager).
const FINAL_INSTALL_PHRASES = ['it was not installed', 'manually', 'package manager', 'check for updates again', 'cannot be found'];

/** Whether installing again can help after the failure `message` (installErrorMessage's). */
export function installRetryHelps(message: string): boolean {
  const text = message.toLowerCase();
  return !FINAL_INSTALL_PHRASES.some((phrase) => text.includes(phrase));
}
