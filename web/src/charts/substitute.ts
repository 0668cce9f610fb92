// Document variables written into a diagram's text: each `$name` outside quotes, comments,
// directives and front matter becomes its number; a name that cannot be written stays and the first
// problem is reported. In a gantt chart a number keeps to the duration unit after it (`$days d` is `5d`).

import { diagramValueOf, findVariableNames, type VariablesResult } from '../calculations/api';
import { maskDiagram } from '../editor/diagrams/diagramText';
import { isGantt } from './chartKind';

export interface Substitution {
  readonly code: string;
  readonly used: readonly string[];
  readonly error: string | null;
}

const UNIT_AFTER = /^[ \t]+(?:ms|s|m|h|d|w|M|y)(?=,|\r?\n|$)/;

export function substitute(code: string, variables: VariablesResult): Substitution {
  const references = findVariableNames(maskDiagram(code));
  const gantt = references.length > 0 && isGantt(code);
  const used: string[] = [];
  let error: string | null = null;
  let out = '';
  let at = 0;
  for (const { name, from, to } of references) {
    if (!used.includes(name)) used.push(name);
    const value = diagramValueOf(variables, name);
    if (value.problem !== null) {
      error ??= value.problem;
      continue;
    }
    out += code.slice(at, from) + value.text;
    at = to;
    if (gantt) {
      const gap = UNIT_AFTER.exec(code.slice(to));
      if (gap !== null) at = to + gap[0].length - gap[0].trimStart().length;
    }
  }
  return { code: out + code.slice(at), used, error };
}

/** The text with every remaining `$name` read as 0: whether the diagram fails only for its variables. */
export function withNamesAsZero(code: string): string {
  const references = findVariableNames(maskDiagram(code));
  let out = '';
  let at = 0;
  for (const { from, to } of references) {
    out += `${code.slice(at, from)}0`;
    at = to;
  }
  return out + code.slice(at);
}
