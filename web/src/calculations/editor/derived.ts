// What the editor draws from one evaluation, computed once per result object: the runs of
// consecutive calculation lines, the chip of each line and every recognised `$name` in calculation
// lines and diagram bodies, each by its line and its place in that line (so that an edit that keeps
// the lines keeps them too). A result whose edit changed single lines and no definition takes the
// previous drawing with only those lines drawn again.

import type { EditorState, Text } from '@codemirror/state';
import { maskDiagram } from '../../editor/diagrams/diagramText';
import type { VariablesResult } from '../evaluateModel';
import { lineResult } from '../format';
import type { ModelLine } from '../model';
import { findNames } from '../names';
import type { Node } from '../parser';
import { PERCENT_NODE } from '../parser';
import { calculationsOf, editedFrom } from './calculationField';

export type ChipTier = 'answer' | 'echo' | 'value' | 'error';

export interface Chip {
  readonly line: number;
  readonly text: string;
  readonly tier: ChipTier;
  readonly tooltip: string;
}

/** A recognised `$name`: its line and where it stands in that line. */
export interface LineName {
  readonly name: string;
  readonly line: number;
  readonly start: number;
  readonly end: number;
  /** The name at the start of its own definition line. */
  readonly definition: boolean;
  readonly inDiagram: boolean;
}

/** A recognised `$name` with where it stands in the document. */
export interface Occurrence {
  readonly name: string;
  readonly from: number;
  readonly to: number;
  readonly line: number;
  readonly definition: boolean;
  readonly inDiagram: boolean;
}

export interface Derived {
  readonly runs: readonly { readonly fromLine: number; readonly toLine: number }[];
  readonly chips: ReadonlyMap<number, Chip>;
  /** By line, then by place in the line. */
  readonly names: readonly LineName[];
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

function lineNames(line: ModelLine): LineName[] {
  return findNames(line.source).map((found) => {
    const definition = line.kind === 'definition' && found.from === 0;
    return { name: found.name, line: line.lineNumber, start: found.from, end: found.to, definition, inDiagram: false };
  });
}

const inOrder = (a: LineName, b: LineName): number => a.line - b.line || a.start - b.start;

function derive(result: VariablesResult, doc: Text): Derived {
  const chips = new Map<number, Chip>();
  const names: LineName[] = [];
  for (const line of result.model.lines) {
    const chip = chipOf(line, result);
    if (chip !== null) chips.set(line.lineNumber, chip);
    names.push(...lineNames(line));
  }
  const diagramLines = new Set<number>();
  for (const range of result.model.excluded) {
    if (!range.referenceOnly || range.bodyFromLine === undefined || range.bodyToLine === undefined) continue;
    for (let number = range.bodyFromLine; number <= Math.min(range.bodyToLine, doc.lines); number += 1) {
      diagramLines.add(number);
      for (const found of findNames(maskDiagram(doc.line(number).text))) {
        names.push({ name: found.name, line: number, start: found.from, end: found.to, definition: false, inDiagram: true });
      }
    }
  }
  names.sort(inOrder);
  return { runs: runsOf(result.model.lines), chips, names, diagramLines };
}

/** The names with those of the edited lines (in ascending order) replaced by the names they have now. */
function replacedNames(names: readonly LineName[], lines: readonly number[], fresh: ReadonlyMap<number, readonly LineName[]>): LineName[] {
  let replaced: LineName[] = [];
  let at = 0;
  for (const number of lines) {
    replaced = replaced.concat(names.slice(at, firstNameFrom(names, number)), fresh.get(number) ?? []);
    at = firstNameFrom(names, number + 1);
  }
  return replaced.concat(names.slice(at));
}

/** What a result draws after an edit of `lines` that left the definitions as they were: only those lines are drawn again. */
function edited(derived: Derived, previous: VariablesResult, result: VariablesResult, lines: ReadonlySet<number>): Derived {
  const sameLines = [...lines].every((number) => previous.model.lineByNumber.has(number) === result.model.lineByNumber.has(number));
  const chipAt = (number: number) => {
    const line = result.model.lineByNumber.get(number);
    return line === undefined ? null : chipOf(line, result);
  };
  const fresh = new Map<number, LineName[]>();
  for (const number of lines) {
    const line = result.model.lineByNumber.get(number);
    if (line !== undefined) fresh.set(number, lineNames(line));
  }
  const names = replacedNames(derived.names, [...lines].sort((a, b) => a - b), fresh);
  const sameChips = [...lines].every((number) => derived.chips.has(number) === (chipAt(number) !== null));
  let chips: Map<number, Chip>;
  if (sameChips) {
    // The same lines have chips: only the edited ones change, in their places.
    chips = new Map(derived.chips);
    for (const number of lines) {
      const chip = chipAt(number);
      if (chip !== null) chips.set(number, chip);
    }
  } else {
    chips = new Map<number, Chip>();
    for (const line of result.model.lines) {
      const chip = lines.has(line.lineNumber) ? chipOf(line, result) : (derived.chips.get(line.lineNumber) ?? null);
      if (chip !== null) chips.set(line.lineNumber, chip);
    }
  }
  return { runs: sameLines ? derived.runs : runsOf(result.model.lines), chips, names, diagramLines: derived.diagramLines };
}

export function derivedOf(state: EditorState): Derived {
  const result = calculationsOf(state);
  let derived = cache.get(result);
  if (derived === undefined) {
    const edit = editedFrom.get(result);
    const before = edit === undefined ? undefined : cache.get(edit.previous);
    derived = before !== undefined ? edited(before, edit!.previous, result, edit!.lines) : derive(result, state.doc);
    cache.set(result, derived);
  }
  return derived;
}

/** A name with where it stands in the document, its line starting at `lineFrom`. */
export const occurrenceOf = (item: LineName, lineFrom: number): Occurrence => ({
  name: item.name,
  from: lineFrom + item.start,
  to: lineFrom + item.end,
  line: item.line,
  definition: item.definition,
  inDiagram: item.inDiagram,
});

/** The index of the first name on line `line` or after it. */
export function firstNameFrom(names: readonly LineName[], line: number): number {
  let low = 0;
  let high = names.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (names[middle]!.line < line) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** Every recognised name with where it stands in the document. */
export function occurrencesOf(state: EditorState): Occurrence[] {
  return derivedOf(state).names.map((item) => occurrenceOf(item, state.doc.line(item.line).from));
}

/** The occurrence at a position (its ends included), or null; diagram bodies only while diagrams are drawn. */
export function occurrenceAt(state: EditorState, pos: number, diagrams: boolean): Occurrence | null {
  const names = derivedOf(state).names;
  const line = state.doc.lineAt(pos);
  const offset = pos - line.from;
  for (let index = firstNameFrom(names, line.number); index < names.length && names[index]!.line === line.number; index += 1) {
    const item = names[index]!;
    if (item.start > offset) break;
    if (item.end >= offset) return item.inDiagram && !diagrams ? null : occurrenceOf(item, line.from);
  }
  return null;
}
