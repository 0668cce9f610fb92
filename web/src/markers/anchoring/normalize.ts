// The forms of a document text that quoted targets are searched in. Offsets are UTF-16 code units
// of the editor's text, so every derived form keeps a way back to them.

/** Lower case with the length kept, so that offsets in it are offsets in the text. */
export function lowerKeepingOffsets(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (const char of text) {
    const low = char.toLowerCase();
    out += low.length === char.length ? low : char;
  }
  return out;
}

/** A normalised text and, for each of its code units, the range of the source it stands for. */
export interface NormalizedText {
  readonly text: string;
  readonly starts: Int32Array;
  readonly ends: Int32Array;
}

const DROPPED = new Set([0x00ad, 0x200b, 0x200c, 0x200d, 0xfeff]);
const DOUBLE_QUOTES = new Set([0x201c, 0x201d, 0x201e, 0x201f, 0x00ab, 0x00bb]);
const SINGLE_QUOTES = new Set([0x2018, 0x2019, 0x201a, 0x201b, 0x2039, 0x203a]);
const DASHES = new Set([0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2212]);
const WHITE = /\s/u;

/**
 * White space runs become one space, invisible characters go, typographic quotes, dashes and the
 * ellipsis become their plain forms, everything else is lower-cased.
 */
export function normalizeText(source: string): NormalizedText {
  const parts: string[] = [];
  const starts: number[] = [];
  const ends: number[] = [];
  let inWhite = false;
  const push = (chars: string, from: number, to: number) => {
    for (let index = 0; index < chars.length; index += 1) {
      parts.push(chars[index] as string);
      starts.push(from);
      ends.push(to);
    }
  };
  let at = 0;
  while (at < source.length) {
    const code = source.codePointAt(at) as number;
    const width = code > 0xffff ? 2 : 1;
    const next = at + width;
    if (DROPPED.has(code)) {
      at = next;
      continue;
    }
    const char = source.slice(at, next);
    if (WHITE.test(char)) {
      if (inWhite) ends[ends.length - 1] = next;
      else push(' ', at, next);
      inWhite = true;
      at = next;
      continue;
    }
    inWhite = false;
    if (DOUBLE_QUOTES.has(code)) push('"', at, next);
    else if (SINGLE_QUOTES.has(code)) push("'", at, next);
    else if (DASHES.has(code)) push('-', at, next);
    else if (code === 0x2026) push('...', at, next);
    else push(char.toLowerCase(), at, next);
    at = next;
  }
  return { text: parts.join(''), starts: Int32Array.from(starts), ends: Int32Array.from(ends) };
}

/** What one pass of resolution shares: the text, its lower case and, once needed, its normalised form. */
export interface ResolutionContext {
  readonly text: string;
  readonly lower: string;
  normalized(): NormalizedText;
}

export function createResolutionContext(text: string): ResolutionContext {
  let normalized: NormalizedText | null = null;
  return {
    text,
    lower: lowerKeepingOffsets(text),
    normalized: () => (normalized ??= normalizeText(text)),
  };
}
