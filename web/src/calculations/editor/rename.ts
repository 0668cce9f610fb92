// Renaming a definition renames its references in the same transaction: in calculation lines (the
// part before the comment), in diagram bodies and in table cells that are one expression. While the
// edited name is not yet a valid name a pending rename remembers the old one; it completes when an
// edit on that line makes the name valid again and is dropped when the caret leaves the line or the
// new name is already defined. Composition input never renames.

import { StateEffect, StateField, type ChangeSpec, type EditorState, type Transaction, type TransactionSpec, EditorState as State } from '@codemirror/state';
import { renderMermaidFacet } from '../../editor/renderMermaidFacet';
import { definitionParts } from '../lineText';
import { findNames, isValidName } from '../names';
import { parseExpression } from '../parser';
import { calculationsOf } from './calculationField';
import { occurrencesOf } from './derived';

interface Pending {
  readonly oldName: string;
  /** The start of the definition line. */
  readonly lineFrom: number;
}

const setPending = StateEffect.define<Pending | null>();

export const pendingRenameField = StateField.define<Pending | null>({
  create: () => null,
  update(pending, tr) {
    for (const effect of tr.effects) if (effect.is(setPending)) return effect.value;
    if (pending === null) return null;
    const lineFrom = tr.changes.mapPos(pending.lineFrom);
    const line = tr.state.doc.lineAt(lineFrom);
    if (line.from !== lineFrom || tr.state.doc.lineAt(tr.state.selection.main.head).number !== line.number) return null;
    return lineFrom === pending.lineFrom ? pending : { ...pending, lineFrom };
  },
});

/** The cells of a table row split at `|` that is not escaped, with their offsets. */
function tableCells(text: string): { from: number; to: number }[] {
  const cells: { from: number; to: number }[] = [];
  let start = 0;
  for (let index = 0; index < text.length; index += 1) {
    if (text[index] === '\\') index += 1;
    else if (text[index] === '|') {
      cells.push({ from: start, to: index });
      start = index + 1;
    }
  }
  cells.push({ from: start, to: text.length });
  return cells;
}

function isExcluded(state: EditorState, number: number): boolean {
  return calculationsOf(state).model.excluded.some((range) => number >= range.fromLine && number <= range.toLine);
}

/** The changes that rename every reference of `oldName` (in the state before the edit). */
export function referenceChanges(state: EditorState, oldName: string, newName: string): ChangeSpec[] {
  const changes: ChangeSpec[] = [];
  const diagrams = state.facet(renderMermaidFacet);
  for (const item of occurrencesOf(state)) {
    if (item.name !== oldName || item.definition || (item.inDiagram && !diagrams)) continue;
    changes.push({ from: item.from, to: item.to, insert: newName });
  }
  const model = calculationsOf(state).model;
  for (let number = 1; number <= state.doc.lines; number += 1) {
    const line = state.doc.line(number);
    if (!line.text.includes('|') || model.lineByNumber.has(number) || isExcluded(state, number)) continue;
    for (const cell of tableCells(line.text)) {
      const text = line.text.slice(cell.from, cell.to);
      if (!text.includes(oldName)) continue;
      const parsed = parseExpression(text.trim());
      if (!parsed.ok || parsed.ast.type === 'Compound') continue;
      for (const found of findNames(text)) {
        if (found.name === oldName) changes.push({ from: line.from + cell.from + found.from, to: line.from + cell.from + found.to, insert: newName });
      }
    }
  }
  return changes;
}

/** The one change of a transaction, or null when there are more. */
function singleChange(tr: Transaction): { from: number; to: number } | null {
  let found: { from: number; to: number } | null = null;
  let count = 0;
  tr.changes.iterChangedRanges((from, to) => {
    count += 1;
    found = { from, to };
  });
  return count === 1 ? found : null;
}

function renameFilter(tr: Transaction): TransactionSpec | readonly TransactionSpec[] {
  if (!tr.docChanged || tr.isUserEvent('input.type.compose') || !(tr.isUserEvent('input') || tr.isUserEvent('delete'))) return tr;
  const change = singleChange(tr);
  if (change === null) return tr;
  const start = tr.startState;
  const line = start.doc.lineAt(change.from);
  if (change.to > line.to) return tr;
  const pending = start.field(pendingRenameField, false) ?? null;
  let oldName: string | null = null;
  if (pending !== null && pending.lineFrom === line.from) {
    oldName = pending.oldName;
  } else {
    const entry = calculationsOf(start).model.lineByNumber.get(line.number);
    if (entry === undefined || entry.kind !== 'definition') return tr;
    const nameEnd = line.from + entry.name!.length;
    if (change.from < line.from || change.to > nameEnd) return tr;
    oldName = entry.name;
  }
  const newLine = tr.state.doc.lineAt(tr.changes.mapPos(line.from));
  const parts = definitionParts(newLine.text);
  if (parts === null || !isValidName(parts.name)) return [tr, { effects: setPending.of({ oldName: oldName!, lineFrom: newLine.from }) }];
  if (parts.name === oldName) return pending === null ? tr : [tr, { effects: setPending.of(null) }];
  if (calculationsOf(start).model.definitions.has(parts.name)) return [tr, { effects: setPending.of(null) }];
  const changes = referenceChanges(start, oldName!, parts.name);
  return [tr, { changes, effects: setPending.of(null) }];
}

export const renameReferences = [pendingRenameField, State.transactionFilter.of(renameFilter)];
