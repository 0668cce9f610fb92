// Completion of `$` names: in the source part of a calculation line, on a line that is only `$`,
// and in diagram bodies outside quoted strings and before a `%%` comment (there only numbers).

import type { CompletionContext, CompletionResult } from '@codemirror/autocomplete';
import { isDiagramCodeAt } from '../../editor/diagrams/diagramText';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { calculationsOf } from './calculationField';
import { derivedOf } from './derived';
import { resultTextOf } from './nameInfo';

const TYPED_NAME = /\$[\p{L}\p{N}_]*$/u;

export function calculationCompletions(context: CompletionContext): CompletionResult | null {
  const word = context.matchBefore(TYPED_NAME);
  if (word === null) return null;
  const state = context.state;
  const line = state.doc.lineAt(context.pos);
  const result = calculationsOf(state);
  const entry = result.model.lineByNumber.get(line.number);
  let numbersOnly = false;
  if (entry !== undefined) {
    if (entry.commentFrom !== undefined && word.from - line.from >= entry.commentFrom) return null;
  } else if (line.text === '$') {
    // A line that is only `$` is about to become a calculation.
  } else if (state.facet(renderMermaidFacet) && derivedOf(state).diagramLines.has(line.number)) {
    if (!isDiagramCodeAt(line.text, word.from - line.from)) return null;
    numbersOnly = true;
  } else {
    return null;
  }
  const options = [];
  for (const name of result.model.definitions.keys()) {
    if (numbersOnly && typeof result.scope.get(name) !== 'number') continue;
    options.push({ label: name, detail: resultTextOf(state, name) ?? '', type: 'variable' });
  }
  return { from: word.from, options, validFor: /^\$[\p{L}\p{N}_]*$/u };
}
