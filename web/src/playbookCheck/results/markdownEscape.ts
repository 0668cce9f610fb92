// Text from a model's answer written into a Markdown report: it must read as the words it is, never
// as formatting, links or HTML.

const PUNCTUATION = /[!-/:-@[-`{-~]/;

function isWordChar(char: string | undefined): boolean {
  return char !== undefined && /[\p{L}\p{N}]/u.test(char);
}

/** Escapes one run of text (white space collapsed first) for use inside a Markdown paragraph. */
export function escapeMarkdown(text: string): string {
  const collapsed = text.replace(/\s+/gu, ' ').trim();
  let out = '';
  for (let index = 0; index < collapsed.length; index += 1) {
    const char = collapsed[index] as string;
    const before = collapsed[index - 1];
    const after = collapsed[index + 1];
    if (char === '\\') out += after !== undefined && PUNCTUATION.test(after) ? '\\\\' : '\\';
    else if (char === '`' || char === '*' || char === '~' || char === '<') out += `\\${char}`;
    else if (char === '&') out += /^&(#\d+|#x[0-9a-f]+|[a-z][a-z0-9]*);/iu.test(collapsed.slice(index)) ? '\\&' : '&';
    else if (char === ']' && after === '(') out += '\\]';
    else if (char === '_') out += (isWordChar(before) && isWordChar(after)) || (before === ' ' && after === ' ') ? '_' : '\\_';
    else out += char;
  }
  return out;
}

export function escapeTableCell(text: string): string {
  return escapeMarkdown(text).replace(/\|/gu, '\\|');
}

export function escapeHeading(text: string): string {
  const escaped = escapeMarkdown(text);
  const trailing = /#+$/u.exec(escaped);
  if (trailing === null) return escaped;
  return escaped.slice(0, trailing.index) + '\\#'.repeat(trailing[0].length);
}

/** Block-quote lines of a text: each line's opening that Markdown would read as a block is escaped. */
export function blockQuote(text: string): string[] {
  return escapeMarkdown(text)
    .split('\n')
    .map((line) => `> ${line.replace(/^([#>+=-])/u, '\\$1').replace(/^(\d+)([.)])/u, '$1\\$2')}`);
}
