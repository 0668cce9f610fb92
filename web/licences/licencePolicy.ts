// Which licences the program may carry: only permissive ones. A package's licence is an SPDX
// expression ("MIT", "(MIT OR GPL-3.0)", "MIT AND Zlib"); a choice ("OR") is kept by its
// permissive side, a combination ("AND") needs every part permissive.

export const PERMISSIVE_LICENCES: ReadonlySet<string> = new Set([
  '0BSD',
  'Apache-2.0',
  'BlueOak-1.0.0',
  'BSD-2-Clause',
  'BSD-3-Clause',
  'CC0-1.0',
  'CC-BY-4.0',
  'ISC',
  'MIT',
  'MIT-0',
  'OFL-1.1',
  'Python-2.0',
  'Unicode-3.0',
  'Unicode-DFS-2016',
  'Unlicense',
  'Zlib',
  'public-domain',
]);

/** The permissive reading of `expression` ("MIT", "Apache-2.0 AND MIT"), or null when it has none. */
export function permissiveChoice(expression: string): string | null {
  const text = expression.trim().replace(/^\((.*)\)$/s, '$1').trim();
  if (text === '') return null;
  const choices = splitTop(text, 'OR');
  if (choices.length > 1) {
    for (const choice of choices) {
      const kept = permissiveChoice(choice);
      if (kept !== null) return kept;
    }
    return null;
  }
  const parts = splitTop(text, 'AND');
  if (parts.length > 1) {
    const kept = parts.map(permissiveChoice);
    return kept.every((part) => part !== null) ? kept.join(' AND ') : null;
  }
  return PERMISSIVE_LICENCES.has(text) ? text : null;
}

// Splits at `operator` outside parentheses.
function splitTop(text: string, operator: 'OR' | 'AND'): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  const words = text.split(/(\s+|\(|\))/);
  let position = 0;
  for (const word of words) {
    if (word === '(') depth += 1;
    else if (word === ')') depth -= 1;
    else if (depth === 0 && word === operator) {
      parts.push(text.slice(start, position).trim());
      start = position + word.length;
    }
    position += word.length;
  }
  parts.push(text.slice(start).trim());
  return parts.filter((part) => part !== '');
}
