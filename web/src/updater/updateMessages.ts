// The user's sentence for a failed update download or install, chosen by words in the error.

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
