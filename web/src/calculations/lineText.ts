// The parts of one `$` line: where its `//` comment starts, and whether it defines a name.

import { NAME_SOURCE } from './names';

const DEFINITION = new RegExp(`^(${NAME_SOURCE})[ \\t]*=(?!=)[ \\t]*(.*)$`, 'u');

/** The offset of a `//` comment outside single or double quotes (a backslash escapes inside quotes), or -1. */
export function commentStart(text: string): number {
  let quote: string | null = null;
  for (let index = 0; index < text.length; index += 1) {
    const char = text[index];
    if (quote !== null) {
      if (char === '\\') index += 1;
      else if (char === quote) quote = null;
    } else if (char === '"' || char === "'") {
      quote = char;
    } else if (char === '/' && text[index + 1] === '/') {
      return index;
    }
  }
  return -1;
}

export interface DefinitionParts {
  readonly name: string;
  readonly expression: string;
}

export function definitionParts(source: string): DefinitionParts | null {
  const match = DEFINITION.exec(source);
  return match === null ? null : { name: match[1]!, expression: match[2]!.trim() };
}

const OPERATOR_ENDINGS = new Set(['+', '-', '*', '/', '^', '%', '(', '=', '<', '>', '&', '|', '!', ',', ';']);

/** Whether a text that does not parse ends as if the user were still typing it. */
export function endsWithOperator(text: string): boolean {
  return OPERATOR_ENDINGS.has(text.trimEnd().slice(-1));
}
