// Clicks on a `$name`: with Ctrl (Cmd on macOS) the caret goes to its definition line; with Alt the
// name is put in at the caret when the selection lies on one line where a name can stand.

import { EditorSelection, type EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { isDiagramCodeAt } from '../../editor/diagrams/diagramText';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { isNameChar } from '../names';
import { calculationsOf } from './calculationField';
import { derivedOf, occurrenceAt, type Occurrence } from './derived';

const MAC = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);

function isExcludedLine(state: EditorState, number: number): boolean {
  return calculationsOf(state).model.excluded.some((range) => number >= range.fromLine && number <= range.toLine);
}

/** Whether the selection lies on one line where an inserted name may stand, away from the reference. */
export function altInsertionAllowed(state: EditorState, target: Occurrence): boolean {
  const range = state.selection.main;
  const line = state.doc.lineAt(range.from);
  if (state.doc.lineAt(range.to).number !== line.number) return false;
  if (range.from < target.to && range.to > target.from) return false;
  if (calculationsOf(state).model.lineByNumber.has(line.number)) return true;
  if (line.text.startsWith('$') && !isExcludedLine(state, line.number)) return true;
  if (state.facet(renderMermaidFacet) && derivedOf(state).diagramLines.has(line.number)) {
    return isDiagramCodeAt(line.text, range.from - line.from) && isDiagramCodeAt(line.text, range.to - line.from);
  }
  return false;
}

function insertName(view: EditorView, name: string): void {
  const state = view.state;
  const { from, to } = state.selection.main;
  const before = state.sliceDoc(from - 1, from);
  const after = state.sliceDoc(to, to + 1);
  const text = `${isNameChar(before) ? ' ' : ''}${name}${isNameChar(after) ? ' ' : ''}`;
  view.dispatch({ changes: { from, to, insert: text }, selection: EditorSelection.cursor(from + text.length), userEvent: 'input' });
}

export const calculationClicks = EditorView.domEventHandlers({
  mousedown(event, view) {
    if (event.button !== 0) return false;
    const modifier = MAC ? event.metaKey : event.ctrlKey;
    if (!modifier && !event.altKey) return false;
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    if (pos === null) return false;
    const found = occurrenceAt(view.state, pos, view.state.facet(renderMermaidFacet));
    if (found === null) return false;
    if (modifier) {
      const definition = calculationsOf(view.state).model.definitions.get(found.name);
      if (definition === undefined) return false;
      event.preventDefault();
      view.dispatch({ selection: EditorSelection.cursor(view.state.doc.line(definition.lineNumber).from), scrollIntoView: true });
      view.focus();
      return true;
    }
    if (!altInsertionAllowed(view.state, found)) return false;
    event.preventDefault();
    insertName(view, found.name);
    return true;
  },
});
