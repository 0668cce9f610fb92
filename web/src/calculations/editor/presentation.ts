// The calculation lines as the live editor shows them, for the lines in view: the line classes, the
// coloured names and comments, the result chips, the references of the definition under the caret
// and the occurrences of the name under it.

import type { EditorState, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { calculationField, calculationsOf } from './calculationField';
import { ChipWidget } from './chipWidget';
import { derivedOf, firstNameFrom, occurrenceAt, occurrenceOf, type LineName } from './derived';
import { nameColourFacet, nameMarks } from './nameColours';

const LINE = Decoration.line({ class: 'cm-variables-line' });
const LINE_FIRST = Decoration.line({ class: 'cm-variables-line cm-variables-line-first' });
const LINE_LAST = Decoration.line({ class: 'cm-variables-line cm-variables-line-last' });
const LINE_ONLY = Decoration.line({ class: 'cm-variables-line cm-variables-line-first cm-variables-line-last' });
const COMMENT = Decoration.mark({ class: 'cm-variables-comment' });
const DEPENDENT = Decoration.mark({ class: 'cm-variables-dependent-ref' });
const OCCURRENCE = Decoration.mark({ class: 'cm-variables-occurrence' });

/** The name whose references are outlined: the caret on a definition line, not on a reference. */
function definitionUnderCaret(state: EditorState, diagrams: boolean): string | null {
  const head = state.selection.main.head;
  const line = calculationsOf(state).model.lineByNumber.get(state.doc.lineAt(head).number);
  if (line === undefined || line.kind !== 'definition' || line.incomplete) return null;
  const at = occurrenceAt(state, head, diagrams);
  if (at !== null && !at.definition) return null;
  return line.name;
}

function highlights(state: EditorState, names: readonly LineName[], diagrams: boolean): Map<LineName, Decoration> {
  const marks = new Map<LineName, Decoration>();
  const dependent = definitionUnderCaret(state, diagrams);
  if (dependent !== null) {
    const caretLine = state.doc.lineAt(state.selection.main.head).number;
    for (const item of names) if (item.name === dependent && !item.definition && item.line !== caretLine) marks.set(item, DEPENDENT);
  }
  const selection = state.selection.main;
  if (selection.empty) {
    const under = occurrenceAt(state, selection.head, diagrams);
    if (under !== null) {
      const same = names.filter((item) => item.name === under.name && (diagrams || !item.inDiagram));
      if (same.length >= 2) for (const item of same) if (!marks.has(item)) marks.set(item, OCCURRENCE);
    }
  }
  return marks;
}

function build(view: EditorView): DecorationSet {
  const state = view.state;
  const result = calculationsOf(state);
  const derived = derivedOf(state);
  const diagrams = state.facet(renderMermaidFacet);
  const markOf = nameMarks(state);
  const extra = highlights(state, derived.names, diagrams);
  const ranges: Range<Decoration>[] = [];
  const runEdges = new Map<number, Decoration>();
  for (const run of derived.runs) {
    if (run.fromLine === run.toLine) runEdges.set(run.fromLine, LINE_ONLY);
    else {
      runEdges.set(run.fromLine, LINE_FIRST);
      runEdges.set(run.toLine, LINE_LAST);
    }
  }
  const names = derived.names;
  for (const { from, to } of view.visibleRanges) {
    const first = state.doc.lineAt(from).number;
    const last = state.doc.lineAt(to).number;
    let index = firstNameFrom(names, first);
    for (let number = first; number <= last; number += 1) {
      const line = result.model.lineByNumber.get(number);
      const hasNames = index < names.length && names[index]!.line === number;
      if (line === undefined && !hasNames) continue;
      const text = state.doc.line(number);
      if (line !== undefined) {
        ranges.push((runEdges.get(number) ?? LINE).range(text.from));
        if (line.commentFrom !== undefined) ranges.push(COMMENT.range(text.from + line.commentFrom, text.to));
        const chip = derived.chips.get(number);
        if (chip !== undefined) ranges.push(Decoration.widget({ widget: new ChipWidget(chip), side: 1 }).range(text.to));
      }
      for (; index < names.length && names[index]!.line === number; index += 1) {
        const item = names[index]!;
        const at = occurrenceOf(item, text.from);
        if (at.to < from || at.from > to || (item.inDiagram && !diagrams)) continue;
        if (result.model.definitions.has(item.name)) ranges.push(markOf(item.name, item.definition).range(at.from, at.to));
        const highlight = extra.get(item);
        if (highlight !== undefined) ranges.push(highlight.range(at.from, at.to));
      }
    }
  }
  return Decoration.set(ranges, true);
}

/** Whether the caret outlines no name: no references of a definition, no occurrences of a name. */
function outlinesNothing(state: EditorState): boolean {
  return highlights(state, derivedOf(state).names, state.facet(renderMermaidFacet)).size === 0;
}

/** The ranges in view, as positions of the text after `update`'s changes. */
const mappedRanges = (ranges: readonly { from: number; to: number }[], update: ViewUpdate) =>
  ranges.map(({ from, to }) => `${update.changes.mapPos(from, -1)}-${update.changes.mapPos(to, 1)}`).join(' ');

/** Whether the update keeps the calculations, the names' colouring and the diagram renderer the decorations are built from. */
function keepsInputs(update: ViewUpdate): boolean {
  const { startState, state } = update;
  return (
    startState.field(calculationField, false) === state.field(calculationField, false) &&
    startState.facet(nameColourFacet) === state.facet(nameColourFacet) &&
    startState.facet(renderMermaidFacet) === state.facet(renderMermaidFacet)
  );
}

/**
 * Whether an edit that keeps the inputs (so it touched no calculation line, no diagram body and no
 * line break) only moves the decorations: it kept the lines in view, and the caret outlines nothing
 * before or after it. Typing in prose, or in a `$` line that reads as prose, is such an edit.
 */
function onlyMoves(update: ViewUpdate, visibleBefore: readonly { from: number; to: number }[]): boolean {
  // Not `viewportChanged`: typing at the end of the text moves the viewport's end past what was typed.
  if (!update.docChanged) return false;
  if (mappedRanges(visibleBefore, update) !== update.view.visibleRanges.map(({ from, to }) => `${from}-${to}`).join(' ')) return false;
  return outlinesNothing(update.startState) && outlinesNothing(update.state);
}

export const calculationPresentation = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    private visible: readonly { from: number; to: number }[];

    constructor(view: EditorView) {
      this.decorations = build(view);
      this.visible = view.visibleRanges;
    }

    update(update: ViewUpdate) {
      const kept = keepsInputs(update);
      if (kept && !update.docChanged && !update.viewportChanged && !update.selectionSet) return;
      this.decorations = kept && onlyMoves(update, this.visible) ? this.decorations.map(update.changes) : build(update.view);
      this.visible = update.view.visibleRanges;
    }
  },
  { decorations: (plugin) => plugin.decorations },
);
