// What the editor draws from one evaluation, computed once per result object: the runs of
// consecutive calculation lines, the chip of each line and every recognised `$name` occurrence in
// calculation lines and diagram bodies. A result that only moved its lines, or whose edit changed
// single lines and no definition, takes the previous drawing with only those lines drawn again.

import type { ChangeDesc, EditorState, Text } from '@codemirror/state';
import { maskDiagram } from '../../charts/diagramText';
import type { VariablesResult } from '../evaluateModel';
import { lineResult } from '../format';
import type { ModelLine } from '../model';
import { findNames } from '../names';
import type { Node } from '../parser';
import { PERCENT_NODE } from '../parser';
import { calculationsOf, carriedFrom, editedFrom } from './calculationField';

export type ChipTier = 'answer' | 'echo' | 'value' | 'error';

export interface Chip {
  readonly line: number;
  readonly text: string;
  readonly tier: ChipTier;
  readonly tooltip: string;
}

export interface Occurrence {
  readonly name: string;
  readonly from: number;
  readonly to: number;
  readonly line: number;
  /** The name at the start of its own definition line. */
  readonly definition: boolean;
  readonly inDiagram: boolean;
}

export interface Derived {
  readonly runs: readonly { readonly fromLine: number; readonly toLine: number }[];
  readonly chips: ReadonlyMap<number, Chip>;
  readonly occurrences: readonly Occurrence[];
  /** Line numbers of diagram body lines. */
  readonly diagramLines: ReadonlySet<number>;
}

/** A definition whose expression is only a literal, with prefix signs or a percent sign: it echoes. */
function isEcho(ast: Node | null): boolean {
  let node = ast;
  while (node !== null && (node.type === 'UnaryExpression' || node.type === PERCENT_NODE)) node = node.argument as Node;
  return node !== null && node.type === 'Literal' && (typeof node.value === 'number' || typeof node.value === 'boolean');
}

function chipOf(line: ModelLine, result: VariablesResult): Chip | null {
  const outcome = result.entries.get(line.lineNumber);
  const shown = lineResult(outcome);
  if (shown === null) return null;
  if (shown.isError) return { line: line.lineNumber, text: shown.text, tier: 'error', tooltip: outcome?.error?.detail ?? '' };
  const tier = line.kind === 'expression' ? 'answer' : isEcho(line.ast) ? 'echo' : 'value';
  return { line: line.lineNumber, text: shown.text, tier, tooltip: 'Click to copy' };
}

const cache = new WeakMap<VariablesResult, Derived>();

type Runs = Derived['runs'];

function runsOf(lines: readonly ModelLine[]): Runs {
  const runs: { fromLine: number; toLine: number }[] = [];
  for (const line of lines) {
    const last = runs[runs.length - 1];
    if (last !== undefined && last.toLine === line.lineNumber - 1) last.toLine = line.lineNumber;
    else runs.push({ fromLine: line.lineNumber, toLine: line.lineNumber });
  }
  return runs;
}

function lineOccurrences(line: ModelLine): Occurrence[] {
  return findNames(line.source).map((found) => {
    const definition = line.kind === 'definition' && found.from === 0;
    return { name: found.name, from: line.from + found.from, to: line.from + found.to, line: line.lineNumber, definition, inDiagram: false };
  });
}

function derive(result: VariablesResult, doc: Text): Derived {
  const chips = new Map<number, Chip>();
  const occurrences: Occurrence[] = [];
  for (const line of result.model.lines) {
    const chip = chipOf(line, result);
    if (chip !== null) chips.set(line.lineNumber, chip);
    occurrences.push(...lineOccurrences(line));
  }
  const diagramLines = new Set<number>();
  for (const range of result.model.excluded) {
    if (!range.referenceOnly || range.bodyFromLine === undefined || range.bodyToLine === undefined) continue;
    for (let number = range.bodyFromLine; number <= Math.min(range.bodyToLine, doc.lines); number += 1) {
      diagramLines.add(number);
      const text = doc.line(number);
      for (const found of findNames(maskDiagram(text.text))) {
        occurrences.push({ name: found.name, from: text.from + found.from, to: text.from + found.to, line: number, definition: false, inDiagram: true });
      }
    }
  }
  occurrences.sort((a, b) => a.from - b.from);
  return { runs: runsOf(result.model.lines), chips, occurrences, diagramLines };
}

/** A name moved through an edit (the same object when it did not move). */
function movedOccurrence(item: Occurrence, changes: ChangeDesc): Occurrence {
  const from = changes.mapPos(item.from);
  const to = changes.mapPos(item.to);
  return from === item.from && to === item.to ? item : { ...item, from, to };
}

/** What a result that only moved its lines draws: the previous drawing with its names moved. */
function moved(derived: Derived, changes: ChangeDesc): Derived {
  return { ...derived, occurrences: derived.occurrences.map((item) => movedOccurrence(item, changes)) };
}

/** What a result draws after an edit of `lines` that left the definitions as they were: only those lines are drawn again. */
function edited(derived: Derived, previous: VariablesResult, result: VariablesResult, changes: ChangeDesc, lines: ReadonlySet<number>): Derived {
  const sameLines = [...lines].every((number) => previous.model.lineByNumber.has(number) === result.model.lineByNumber.has(number));
  const chips = new Map<number, Chip>();
  const occurrences: Occurrence[] = [];
  for (const item of derived.occurrences) if (!lines.has(item.line)) occurrences.push(movedOccurrence(item, changes));
  for (const line of result.model.lines) {
    const chip = lines.has(line.lineNumber) ? chipOf(line, result) : (derived.chips.get(line.lineNumber) ?? null);
    if (chip !== null) chips.set(line.lineNumber, chip);
    if (lines.has(line.lineNumber)) occurrences.push(...lineOccurrences(line));
  }
  occurrences.sort((a, b) => a.from - b.from);
  return { runs: sameLines ? derived.runs : runsOf(result.model.lines), chips, occurrences, diagramLines: derived.diagramLines };
}

export function derivedOf(state: EditorState): Derived {
  const result = calculationsOf(state);
  let derived = cache.get(result);
  if (derived === undefined) {
    const carried = carriedFrom.get(result);
    const before = carried === undefined ? undefined : cache.get(carried.previous);
    const edit = editedFrom.get(result);
    const beforeEdit = edit === undefined ? undefined : cache.get(edit.previous);
    if (before !== undefined) derived = moved(before, carried!.changes);
    else if (beforeEdit !== undefined) derived = edited(beforeEdit, edit!.previous, result, edit!.changes, edit!.lines);
    else derived = derive(result, state.doc);
    cache.set(result, derived);
  }
  return derived;
}

/** The occurrence at a position (its ends included), or null; diagram bodies only while diagrams are drawn. */
export function occurrenceAt(state: EditorState, pos: number, diagrams: boolean): Occurrence | null {
  const list = derivedOf(state).occurrences;
  let low = 0;
  let high = list.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const item = list[middle]!;
    if (item.to < pos) low = middle + 1;
    else if (item.from > pos) high = middle - 1;
    else return item.inDiagram && !diagrams ? null : item;
  }
  return null;
}
