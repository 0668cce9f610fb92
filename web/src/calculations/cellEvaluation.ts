// A table cell evaluated against the document's scope: only a cell that uses a `$` name and is one
// expression gets a result.

import { evaluateTree } from './evaluate';
import { lineResult, type LineResult } from './format';
import { parseExpression } from './parser';
import { errorOutcome, valueOutcome, VariableError, type Value } from './values';

const USES_NAME = /\$[\p{L}_]/u;

export function evaluateCell(text: string, scope: ReadonlyMap<string, Value>): LineResult | null {
  const trimmed = text.trim();
  if (!USES_NAME.test(trimmed)) return null;
  const parsed = parseExpression(trimmed);
  if (!parsed.ok || parsed.ast.type === 'Compound' || parsed.ast.type === 'SequenceExpression') return null;
  let readName = false;
  const outcome = evaluateTree(parsed.ast, (name) => {
    const value = scope.get(name);
    if (value === undefined) return errorOutcome(new VariableError('unresolved', name));
    if (name.startsWith('$')) readName = true;
    return valueOutcome(value);
  });
  if (outcome.error !== null) return lineResult(outcome);
  return readName ? lineResult(outcome) : null;
}
