// Variable names: `$`, a letter or underscore, then letters, digits or underscores (any script). In
// running text a name counts only where it is not glued to another name character or `$`.

export const NAME_SOURCE = '\\$[\\p{L}_][\\p{L}\\p{N}_]*';

const NAME_CHAR = /[\p{L}\p{N}_$]/u;
const NAME_START = /[\p{L}_]/u;
const WHOLE_NAME = new RegExp(`^${NAME_SOURCE}$`, 'u');

export function isNameStart(char: string | undefined): boolean {
  return char !== undefined && NAME_START.test(char);
}

/** Whether a character may stand inside a name (or is `$`): a name next to one is not recognised. */
export function isNameChar(char: string | undefined): boolean {
  return char !== undefined && NAME_CHAR.test(char);
}

export function isValidName(text: string): boolean {
  return WHOLE_NAME.test(text);
}

export interface NameOccurrence {
  readonly name: string;
  /** Offsets within the scanned text. */
  readonly from: number;
  readonly to: number;
}

/** The recognised `$name`s of a text, in order. */
export function findNames(text: string): NameOccurrence[] {
  const found: NameOccurrence[] = [];
  const pattern = new RegExp(NAME_SOURCE, 'gu');
  for (let match = pattern.exec(text); match !== null; match = pattern.exec(text)) {
    const from = match.index;
    const to = from + match[0].length;
    if (isNameChar(text[from - 1]) || isNameChar(text[to])) continue;
    found.push({ name: match[0], from, to });
  }
  return found;
}
