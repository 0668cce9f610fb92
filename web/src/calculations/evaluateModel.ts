// Evaluation of a model. The definitions are evaluated once each in the order of the component pass
// (dependencies first), so a reference only ever reads a stored result: no recursion per link. A
// definition that reads a definition in error gets "dependency" naming it; one on a cycle "cycle".
// From 100 definitions on, an edit re-evaluates only the definitions it can have changed and takes
// the previous result for every other, which gives exactly what a full evaluation gives.

import { stronglyConnected } from './cycles';
import { evaluateTree, type Resolver } from './evaluate';
import type { ModelLine, VariablesModel } from './model';
import { errorOutcome, VariableError, type Outcome, type Value } from './values';

export const INCREMENTAL_FROM = 100;

export interface VariablesResult {
  readonly model: VariablesModel;
  /** Line number to the value or error of each complete line. */
  readonly entries: ReadonlyMap<number, Outcome>;
  readonly scope: ReadonlyMap<string, Value>;
  readonly cycleNames: ReadonlySet<string>;
  /** The outcome of each defined name, and of each expression text: what the next evaluation reuses. */
  readonly nameOutcomes: ReadonlyMap<string, Outcome>;
  readonly expressionOutcomes: ReadonlyMap<string, Outcome>;
}

function definedRefs(model: VariablesModel, name: string): string[] {
  const refs: string[] = [];
  for (const ref of model.definitions.get(name)!.refs) if (model.definitions.has(ref)) refs.push(ref);
  return refs;
}

/** A resolver over stored outcomes: an unknown name is "unresolved", a name in error "dependency". */
function storedResolver(model: VariablesModel, outcomes: ReadonlyMap<string, Outcome>): Resolver {
  return (name) => {
    const outcome = outcomes.get(name);
    if (outcome === undefined) {
      return errorOutcome(model.definitions.has(name) ? new VariableError('dependency', name) : new VariableError('unresolved', name));
    }
    return outcome.error === null ? outcome : errorOutcome(new VariableError('dependency', name));
  };
}

/** The names whose outcome an edit may have changed: see the file's note. */
function changedNames(model: VariablesModel, previous: VariablesResult, cycleNames: ReadonlySet<string>): Set<string> {
  const changed = new Set<string>();
  const before = previous.model.definitionTexts;
  for (const [name, text] of model.definitionTexts) if (before.get(name) !== text) changed.add(name);
  for (const name of before.keys()) if (!model.definitionTexts.has(name)) changed.add(name);
  for (const name of cycleNames) if (!previous.cycleNames.has(name)) changed.add(name);
  for (const name of previous.cycleNames) if (!cycleNames.has(name)) changed.add(name);
  const referrers = new Map<string, string[]>();
  for (const [name, line] of model.definitions) {
    for (const ref of line.refs) {
      const list = referrers.get(ref);
      if (list === undefined) referrers.set(ref, [name]);
      else list.push(name);
    }
  }
  const queue = [...changed];
  while (queue.length > 0) {
    for (const referrer of referrers.get(queue.pop()!) ?? []) {
      if (changed.has(referrer)) continue;
      changed.add(referrer);
      queue.push(referrer);
    }
  }
  return changed;
}

function refsAny(line: ModelLine, names: ReadonlySet<string>): boolean {
  for (const ref of line.refs) if (names.has(ref)) return true;
  return false;
}

/** Evaluates a model; with a previous result and enough definitions, only what the edit touched. */
export function evaluateModel(model: VariablesModel, previous?: VariablesResult): VariablesResult {
  const { order, cycleNames } = stronglyConnected(model.definitions.keys(), (name) => definedRefs(model, name));
  const incremental = previous !== undefined && model.definitions.size >= INCREMENTAL_FROM;
  const changed = incremental ? changedNames(model, previous, cycleNames) : null;
  const nameOutcomes = new Map<string, Outcome>();
  const resolve = storedResolver(model, nameOutcomes);
  for (const component of order) {
    for (const name of component) {
      const reused = changed !== null && !changed.has(name) ? previous!.nameOutcomes.get(name) : undefined;
      if (reused !== undefined) {
        nameOutcomes.set(name, reused);
        continue;
      }
      const line = model.definitions.get(name)!;
      if (cycleNames.has(name)) nameOutcomes.set(name, errorOutcome(new VariableError('cycle', name)));
      else if (line.parseError !== null) nameOutcomes.set(name, errorOutcome(line.parseError));
      else nameOutcomes.set(name, evaluateTree(line.ast!, resolve));
    }
  }
  const entries = new Map<number, Outcome>();
  const expressionOutcomes = new Map<string, Outcome>();
  for (const line of model.lines) {
    if (line.incomplete) continue;
    if (line.kind === 'definition') {
      const first = model.definitions.get(line.name!) === line;
      entries.set(line.lineNumber, first ? nameOutcomes.get(line.name!)! : errorOutcome(new VariableError('duplicate', line.name!)));
      continue;
    }
    let outcome = expressionOutcomes.get(line.exprSource);
    if (outcome === undefined && changed !== null && !refsAny(line, changed)) outcome = previous!.expressionOutcomes.get(line.exprSource);
    if (outcome === undefined) outcome = evaluateTree(line.ast!, resolve);
    expressionOutcomes.set(line.exprSource, outcome);
    entries.set(line.lineNumber, outcome);
  }
  const scope = new Map<string, Value>();
  for (const [name, outcome] of nameOutcomes) if (outcome.error === null) scope.set(name, outcome.value);
  return { model, entries, scope, cycleNames, nameOutcomes, expressionOutcomes };
}

/**
 * The result of `model` after an edit that changed only expression lines and prose, so that its
 * definitions read as in `previous`: every name keeps its outcome (and the scope its object), an
 * edited line is evaluated and every other line keeps its outcome.
 */
export function withEditedExpressions(model: VariablesModel, previous: VariablesResult, edited: ReadonlySet<number>): VariablesResult {
  const resolve = storedResolver(model, previous.nameOutcomes);
  const outcomeOf = (line: ModelLine, known: ReadonlyMap<string, Outcome>) => known.get(line.exprSource) ?? previous.expressionOutcomes.get(line.exprSource) ?? evaluateTree(line.ast!, resolve);
  const complete = (line: ModelLine | undefined) => line !== undefined && !line.incomplete;
  const sameEntries = [...edited].every((number) => previous.entries.has(number) === complete(model.lineByNumber.get(number)));
  if (!sameEntries) {
    // A line gained or lost its outcome: the entries are written again in the order of the lines.
    const entries = new Map<number, Outcome>();
    const expressionOutcomes = new Map<string, Outcome>();
    for (const line of model.lines) {
      if (line.incomplete) continue;
      let outcome = edited.has(line.lineNumber) ? undefined : previous.entries.get(line.lineNumber);
      if (line.kind === 'expression') {
        outcome ??= outcomeOf(line, expressionOutcomes);
        expressionOutcomes.set(line.exprSource, outcome);
      }
      if (outcome !== undefined) entries.set(line.lineNumber, outcome);
    }
    return { ...previous, model, entries, expressionOutcomes };
  }
  // The same lines have outcomes: only the edited ones change, in their places. The texts the edited
  // lines had are dropped from the expressions' outcomes (another line of the same text is then
  // evaluated again by the next evaluation), so that typing does not grow them.
  const entries = new Map(previous.entries);
  const expressionOutcomes = new Map(previous.expressionOutcomes);
  for (const number of edited) {
    const before = previous.model.lineByNumber.get(number);
    if (before?.kind === 'expression') expressionOutcomes.delete(before.exprSource);
  }
  for (const number of edited) {
    const line = model.lineByNumber.get(number);
    if (line === undefined || line.incomplete) continue;
    const outcome = outcomeOf(line, expressionOutcomes);
    expressionOutcomes.set(line.exprSource, outcome);
    entries.set(number, outcome);
  }
  return { ...previous, model, entries, expressionOutcomes };
}
