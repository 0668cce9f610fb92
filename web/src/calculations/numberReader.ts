// Numbers as people write them: a decimal comma or point, and thousands grouped by a space, a
// no-break space, a narrow no-break space, a thin space or an underscore. No exponent notation.

const GROUP_SEPARATORS = new Set([' ', '\u00a0', '\u202f', '\u2009', '_']);

function isDigit(text: string, index: number): boolean {
  const code = text.charCodeAt(index);
  return code >= 48 && code <= 57;
}

export interface ReadNumber {
  readonly value: number;
  /** The index just past the number. */
  readonly end: number;
}

/** Reads the number that starts at `start` (a digit); null when there is no digit there. */
export function readNumber(text: string, start: number): ReadNumber | null {
  if (!isDigit(text, start)) return null;
  let index = start;
  let digits = '';
  for (;;) {
    while (isDigit(text, index)) digits += text[index++];
    // A separator counts only before exactly three digits: `1 250` is one number, `1 2500` two.
    const grouped =
      GROUP_SEPARATORS.has(text[index] ?? '') &&
      isDigit(text, index + 1) &&
      isDigit(text, index + 2) &&
      isDigit(text, index + 3) &&
      !isDigit(text, index + 4);
    if (!grouped) break;
    index += 1;
  }
  let fraction = '';
  if ((text[index] === '.' || text[index] === ',') && isDigit(text, index + 1)) {
    index += 1;
    while (isDigit(text, index)) fraction += text[index++];
  }
  return { value: Number(fraction === '' ? digits : `${digits}.${fraction}`), end: index };
}
