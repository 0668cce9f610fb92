// Roman numerals with the subtractive pairs, from 1 to 3999.

const PAIRS: readonly (readonly [number, string])[] = [
  [1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'],
  [50, 'l'], [40, 'xl'], [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i'],
];

/** The lower-case numeral of `value`, or null outside 1..3999. */
export function toRoman(value: number): string | null {
  if (!Number.isInteger(value) || value < 1 || value > 3999) return null;
  let rest = value;
  let text = '';
  for (const [amount, letters] of PAIRS) {
    while (rest >= amount) {
      text += letters;
      rest -= amount;
    }
  }
  return text;
}

/** The value of a numeral written all in lower or all in upper case in canonical form, else null. */
export function fromRoman(text: string): number | null {
  if (text === '' || (text !== text.toLowerCase() && text !== text.toUpperCase())) return null;
  const lower = text.toLowerCase();
  if (!/^[ivxlcdm]+$/.test(lower)) return null;
  let value = 0;
  let index = 0;
  for (const [amount, letters] of PAIRS) {
    while (lower.startsWith(letters, index)) {
      value += amount;
      index += letters.length;
    }
  }
  if (index !== lower.length) return null;
  return toRoman(value) === lower ? value : null;
}
