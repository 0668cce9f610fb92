// The eight boxes of the one-time code: what a box does with what it receives (typing, autofill,
// paste) and the resend countdown.

export const CODE_LENGTH = 8;
export const RESEND_SECONDS = 60;

export type CodeBoxes = readonly string[];

export const emptyCode = (): string[] => Array.from({ length: CODE_LENGTH }, () => '');

const digitsOf = (text: string): string => text.replace(/\D/g, '');

function boxesFrom(digits: string): string[] {
  const boxes = emptyCode();
  for (let index = 0; index < Math.min(digits.length, CODE_LENGTH); index += 1) boxes[index] = digits[index] ?? '';
  return boxes;
}

/**
 * The code after box `index` received `text`, and the box to focus; null when nothing of it is a
 * digit. Several digits (an autofill) become the whole code; one digit fills its box.
 */
export function receiveInBox(code: CodeBoxes, index: number, text: string): { code: string[]; focus: number } | null {
  const digits = digitsOf(text);
  if (digits === '') return null;
  if (digits.length > 1) {
    const filled = Math.min(digits.length, CODE_LENGTH);
    return { code: boxesFrom(digits), focus: Math.min(filled, CODE_LENGTH - 1) };
  }
  const next = [...code].slice(0, CODE_LENGTH);
  while (next.length < CODE_LENGTH) next.push('');
  next[index] = digits;
  return { code: next, focus: Math.min(index + 1, CODE_LENGTH - 1) };
}

/** A pasted text's first eight digits as the whole code. */
export const pastedCode = (text: string): string[] => boxesFrom(digitsOf(text));

/** The code as one text, and whether it is complete. */
export const codeText = (code: CodeBoxes): string => code.join('');
export const isCompleteCode = (code: CodeBoxes): boolean => /^\d{8}$/.test(codeText(code));

/** Whole seconds before a new code may be asked for, counted from when the last one was sent. */
export function resendSecondsLeft(sentAt: number | null, now: number): number {
  if (sentAt === null) return 0;
  return Math.max(0, RESEND_SECONDS - Math.floor((now - sentAt) / 1000));
}
