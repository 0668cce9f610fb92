// What other parts of the page use of the calculations: the editor layer, the whole-document
// evaluation of an export, the scope a table cell is evaluated against, cell evaluation, the
// calculation-line test, the number format, and what the charts read: the document's variables as
// a diagram writes them in, the fences the calculations know, and the facet through which the
// names take their colours.

import type { EditorState } from '@codemirror/state';
import { evaluateCell } from './cellEvaluation';
import { diagramValueOf as valueOf, type DiagramValue } from './diagramValue';
import { calculationsOf, isCalculationLine } from './editor/calculationField';
import { evaluateModel, type VariablesResult as Evaluation } from './evaluateModel';
import { formatNumberForDisplay as formatNumber, lineResult } from './format';
import { buildModelFromText } from './model';
import type { Value } from './values';

export { calculations } from './editor/calculations';
export { nameColourFacet, type NameColour, type NameColouring } from './editor/nameColours';
export { findNames as findVariableNames, type NameOccurrence } from './names';
export type { DiagramValue } from './diagramValue';

export interface LineResult {
  readonly text: string;
  readonly isError: boolean;
}

/** One calculation line of a document as the export pre-pass needs it (1-based line numbers). */
export interface CalculationLine {
  readonly line: number;
  readonly source: string;
  readonly comment: string | null;
  readonly result: LineResult | null;
}

/** Opaque: the scope of defined variables after evaluation (what a table cell is evaluated against). */
export interface CalculationScope {
  readonly __calculationScope: true;
}

/** The variables result a diagram body is substituted against. */
export interface VariablesResult {
  readonly __variablesResult: true;
}

export interface DocumentCalculations {
  readonly lines: readonly CalculationLine[];
  readonly scope: CalculationScope;
  readonly variables: VariablesResult;
}

interface ScopeBox extends CalculationScope {
  readonly values: ReadonlyMap<string, Value>;
}

interface ResultBox extends VariablesResult {
  readonly result: Evaluation;
}

const scopes = new WeakMap<ReadonlyMap<string, Value>, ScopeBox>();
const results = new WeakMap<Evaluation, ResultBox>();

/** The same box for the same values (kept by evaluations that changed no name), so that callers may compare by identity. */
function scopeOf(result: Evaluation): ScopeBox {
  let box = scopes.get(result.scope);
  if (box === undefined) {
    box = { __calculationScope: true, values: result.scope };
    scopes.set(result.scope, box);
  }
  return box;
}

/** The same box for the same evaluation, so that callers may compare by identity. */
function variablesOf(result: Evaluation): VariablesResult {
  let box = results.get(result);
  if (box === undefined) {
    box = { __variablesResult: true, result };
    results.set(result, box);
  }
  return box;
}

/** A variable as a diagram writes it in: its number as text, or why it cannot be written. */
export function diagramValueOf(variables: VariablesResult, name: string): DiagramValue {
  return valueOf((variables as ResultBox).result, name);
}

/** Build the model from the whole text and evaluate it (the export pre-pass). */
export function calculateDocument(text: string): DocumentCalculations {
  const result = evaluateModel(buildModelFromText(text));
  const lines = result.model.lines.map((line) => ({
    line: line.lineNumber,
    source: line.source,
    comment: line.comment,
    result: lineResult(result.entries.get(line.lineNumber)),
  }));
  return { lines, scope: scopeOf(result), variables: variablesOf(result) };
}

/** The scope of the editor's calculation field for this state (table cells evaluate against it). */
export function calculationScopeOf(state: EditorState): CalculationScope {
  return scopeOf(calculationsOf(state));
}

/**
 * The variables of the editor's calculation field for this state; the same object while the field
 * keeps its result (an edit that only moves calculation lines keeps it).
 */
export function calculationVariablesOf(state: EditorState): VariablesResult {
  return variablesOf(calculationsOf(state));
}

/**
 * Whether the line starts a fence the calculations read `$name`s in as references (a mermaid fence
 * at the top level of the text, not inside a list or quote).
 */
export function isReferenceFenceAt(state: EditorState, lineNumber: number): boolean {
  return calculationsOf(state).model.excluded.some((range) => range.referenceOnly && range.fromLine === lineNumber);
}

/** Whether the fences and front matter the calculations know differ between two states. */
export function calculationFencesChanged(before: EditorState, after: EditorState): boolean {
  return calculationsOf(before).model.excluded !== calculationsOf(after).model.excluded;
}

/** Evaluate one table cell's text; null when the cell shows no chip. */
export function evaluateCellText(text: string, scope: CalculationScope): LineResult | null {
  return evaluateCell(text, (scope as ScopeBox).values);
}

/** True when the line at `pos` is a calculation line (the selection kind "calculation"). */
export function isCalculationLineAt(state: EditorState, pos: number): boolean {
  return isCalculationLine(state, state.doc.lineAt(pos).number);
}

/** Format a value's number for display (the table widget and export may need it). */
export function formatNumberForDisplay(value: number): string {
  return formatNumber(value);
}

export { formatNumberForDiagram } from './format';
