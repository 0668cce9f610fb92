// The document's evaluated calculations, kept in a state field: built from the first document and
// rebuilt on every change that can alter them (incrementally once there are enough definitions); an
// edit elsewhere only moves the calculation lines with the text. The update never throws:
// a failure of the incremental road falls back to a full evaluation, and a failure of that to no
// calculations, so that nothing typed can stop the editor's transactions.

import { StateField, type ChangeDesc, type EditorState, type Text, type Transaction } from '@codemirror/state';
import { evaluateModel, type VariablesResult } from '../evaluateModel';
import { buildModel, isFence, type ModelLine } from '../model';

const EMPTY: VariablesResult = evaluateModel(buildModel([]));

export function evaluateDocument(doc: Text, previous?: VariablesResult): VariablesResult {
  if (previous !== undefined) {
    try {
      return evaluateModel(buildModel(doc.iterLines(), previous.model), previous);
    } catch (error) {
      console.error('[calculations] incremental evaluation failed', error);
    }
  }
  try {
    return evaluateModel(buildModel(doc.iterLines()));
  } catch (error) {
    console.error('[calculations] evaluation failed', error);
    return EMPTY;
  }
}

/** A result carried through an edit that only moved its lines, with the result it came from. */
export const carriedFrom = new WeakMap<VariablesResult, { readonly previous: VariablesResult; readonly changes: ChangeDesc }>();

/**
 * Whether an edit leaves the calculations as they were: it adds or removes no line break and each line it
 * touches is, before and after, neither a `$` line, a fence, a front matter rule nor inside a fence or
 * the front matter. Typing in prose or in a table then only moves the calculation lines.
 */
function onlyMovesLines(result: VariablesResult, tr: Transaction): boolean {
  let moves = true;
  const touches = (doc: Text, from: number, to: number): boolean => {
    const first = doc.lineAt(from);
    if (doc.lineAt(to).number !== first.number) return true;
    const text = first.text;
    return text.startsWith('$') || text === '---' || isFence(text);
  };
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (!moves) return;
    const line = tr.startState.doc.lineAt(fromA).number;
    if (touches(tr.startState.doc, fromA, toA) || touches(tr.state.doc, fromB, toB)) moves = false;
    else if (result.model.excluded.some((range) => range.fromLine <= line && line <= range.toLine)) moves = false;
  });
  return moves;
}

/** The result with its lines moved through the edit; the evaluation itself is kept. */
function movedResult(result: VariablesResult, changes: ChangeDesc): VariablesResult {
  const model = result.model;
  const moved = new Map<ModelLine, ModelLine>();
  const lines = model.lines.map((line) => {
    const next = { ...line, from: changes.mapPos(line.from), to: changes.mapPos(line.to) };
    moved.set(line, next);
    return next;
  });
  const lineByNumber = new Map(lines.map((line) => [line.lineNumber, line] as const));
  const definitions = new Map([...model.definitions].map(([name, line]) => [name, moved.get(line)!] as const));
  const duplicates = model.duplicates.map((line) => moved.get(line)!);
  const next: VariablesResult = { ...result, model: { ...model, lines, lineByNumber, definitions, duplicates } };
  carriedFrom.set(next, { previous: result, changes });
  return next;
}

function updatedResult(result: VariablesResult, tr: Transaction): VariablesResult {
  if (!tr.docChanged) return result;
  if (onlyMovesLines(result, tr)) return movedResult(result, tr.changes);
  return evaluateDocument(tr.state.doc, result);
}

export const calculationField = StateField.define<VariablesResult>({
  create: (state) => evaluateDocument(state.doc),
  update: (result, tr) => {
    try {
      return updatedResult(result, tr);
    } catch (error) {
      console.error('[calculations] moving the lines failed', error);
      return evaluateDocument(tr.state.doc, result);
    }
  },
});

/** The current calculations; an editor without the layer has none. */
export function calculationsOf(state: EditorState): VariablesResult {
  return state.field(calculationField, false) ?? EMPTY;
}

export function isCalculationLine(state: EditorState, lineNumber: number): boolean {
  return calculationsOf(state).model.lineByNumber.has(lineNumber);
}
