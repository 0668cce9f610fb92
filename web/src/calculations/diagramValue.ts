// A variable as a diagram writes it in: its number as diagram text, or the sentence that says why it
// cannot be written (unknown, not a number, out of range, in a cycle or in error).

import type { VariablesResult } from './evaluateModel';
import { formatNumberForDiagram } from './format';

export type DiagramValue = { readonly text: string; readonly problem: null } | { readonly text: null; readonly problem: string };

const problem = (text: string): DiagramValue => ({ text: null, problem: text });

export function diagramValueOf(result: VariablesResult, name: string): DiagramValue {
  const value = result.scope.get(name);
  if (value !== undefined) {
    if (typeof value !== 'number') return problem(`${name} is not a number`);
    const text = formatNumberForDiagram(value);
    return text === null ? problem(`${name} is out of range`) : { text, problem: null };
  }
  if (!result.model.definitions.has(name)) return problem(`Unknown variable ${name}`);
  return problem(result.cycleNames.has(name) ? `${name} is part of a cycle` : `${name} has an error`);
}
