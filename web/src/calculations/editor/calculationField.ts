// The document's evaluated calculations, kept in a state field: built from the first document and
// rebuilt on every change that can alter them (incrementally once there are enough definitions). The
// lines are known by their numbers, so an edit elsewhere that adds or removes no line keeps the
// result as it is, and an edit within single lines reads again only those lines (and evaluates only
// them while no definition changes; lines that read as prose before and after keep the result as it
// is). The update never throws:
// a failure of the incremental road falls back to a full evaluation, and a failure of that to no
// calculations, so that nothing typed can stop the editor's transactions.

import { StateField, type EditorState, type Text, type Transaction } from '@codemirror/state';
import { evaluateModel, withEditedExpressions, type VariablesResult } from '../evaluateModel';
import { buildModel, isFence, modelWithEditedLines, type EditedLine, type ModelLine } from '../model';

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

/** A result after an edit of some lines that left every definition as it was, with the result it came from and those lines. */
export const editedFrom = new WeakMap<VariablesResult, { readonly previous: VariablesResult; readonly lines: ReadonlySet<number> }>();

/** Whether a line's text can open or close what hides calculation lines (a fence, a front matter rule). */
const hides = (text: string): boolean => text === '---' || isFence(text);

/** An edit of single lines: the lines it changed, as they read now, and whether any was or is a `$` line. */
interface LineEdit {
  readonly lines: EditedLine[];
  readonly touchesCalculations: boolean;
}

/**
 * The lines an edit changed, when it adds or removes no line break and each line it touches is,
 * before and after, neither a fence nor a front matter rule nor inside a fence or the front matter;
 * else null. An edit of such lines none of which was or is a `$` line (typing in prose or in a
 * table) only moves the calculation lines.
 */
function editedLines(result: VariablesResult, tr: Transaction): LineEdit | null {
  const before = tr.startState.doc;
  const after = tr.state.doc;
  if (before.lines !== after.lines) return null;
  const lines = new Map<number, EditedLine>();
  let plain = true;
  let touchesCalculations = false;
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (!plain) return;
    const old = before.lineAt(fromA);
    const now = after.lineAt(fromB);
    const number = old.number;
    if (before.lineAt(toA).number !== number || after.lineAt(toB).number !== now.number || now.number !== number) plain = false;
    else if (hides(old.text) || hides(now.text)) plain = false;
    else if (result.model.excluded.some((range) => range.fromLine <= number && number <= range.toLine)) plain = false;
    else {
      lines.set(number, { lineNumber: number, text: now.text });
      if (old.text.startsWith('$') || now.text.startsWith('$')) touchesCalculations = true;
    }
  });
  return plain ? { lines: [...lines.values()], touchesCalculations } : null;
}

/** The result after an edit of single lines: only they are read again, and when no definition was or is among them, only they are evaluated. */
function editedResult(result: VariablesResult, edited: readonly EditedLine[]): VariablesResult {
  const model = modelWithEditedLines(result.model, edited);
  if (model === result.model) return result;
  const numbers = new Set(edited.map((line) => line.lineNumber));
  const isDefinition = (line: ModelLine | undefined) => line?.kind === 'definition';
  for (const number of numbers) if (isDefinition(result.model.lineByNumber.get(number)) || isDefinition(model.lineByNumber.get(number))) return evaluateModel(model, result);
  const next = withEditedExpressions(model, result, numbers);
  editedFrom.set(next, { previous: result, lines: numbers });
  return next;
}

function updatedResult(result: VariablesResult, tr: Transaction): VariablesResult {
  if (!tr.docChanged) return result;
  const edit = editedLines(result, tr);
  // The lines are known by their numbers, which such an edit keeps: the result stays as it is.
  if (edit !== null && !edit.touchesCalculations) return result;
  if (edit !== null) {
    try {
      return editedResult(result, edit.lines);
    } catch (error) {
      console.error('[calculations] evaluating the edited lines failed', error);
    }
  }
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
