// The document's evaluated calculations, kept in a state field: built from the first document and
// rebuilt on every change (incrementally once there are enough definitions). The update never throws:
// a failure of the incremental road falls back to a full evaluation, and a failure of that to no
// calculations, so that nothing typed can stop the editor's transactions.

import { StateField, type EditorState, type Text } from '@codemirror/state';
import { evaluateModel, type VariablesResult } from '../evaluateModel';
import { buildModel } from '../model';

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

export const calculationField = StateField.define<VariablesResult>({
  create: (state) => evaluateDocument(state.doc),
  update: (result, tr) => (tr.docChanged ? evaluateDocument(tr.state.doc, result) : result),
});

/** The current calculations; an editor without the layer has none. */
export function calculationsOf(state: EditorState): VariablesResult {
  return state.field(calculationField, false) ?? EMPTY;
}

export function isCalculationLine(state: EditorState, lineNumber: number): boolean {
  return calculationsOf(state).model.lineByNumber.has(lineNumber);
}
