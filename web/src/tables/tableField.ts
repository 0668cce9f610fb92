// The pipe tables of a Markdown document and the block widgets that show them as grids, one block
// decoration per table, which holds the table's entry. A transaction reads again only the tables
// of the stretches it reached (the edited blocks, the part of the text the parser newly reached, the
// caret's lines: a line being typed under a table cuts it short); every other table keeps its
// decoration, which moves with the text, and its entry is moved along when it is asked for. A table
// read again is taken over from the one it was, with only the lines an edit touched parsed again.

import { syntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import { type ChangeSet, type EditorState, type Range, StateField, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { recordsField, setRecordsEffect, type MarkerDisplayRecord, markersKey } from '../markers/api';
import { calculationScopeOf, evaluateCellText, type CalculationScope, type LineResult } from '../calculations/api';
import { chipAddress } from './gridDom';
import { hasUnescapedPipe, parseTableLines, tableKeys, type CellRow, type TableData } from './tableData';
import { TableWidget } from './tableWidget';
import { linesStartWithPipe, updatedTable } from './tableUpdate';

export interface TableEntry {
  readonly data: TableData;
  readonly key: string;
  /** The formula chips of its cells, by chip address, and the scope they were evaluated against. */
  readonly chips: ReadonlyMap<string, LineResult>;
  readonly scope: CalculationScope;
}

interface Tables {
  readonly decorations: DecorationSet;
  /** The calculation scope the chips were evaluated against. */
  readonly scope: CalculationScope;
}

/** The lines of a table node as far as they belong to the table: a line being typed below it (no `|`) is left out. */
interface Extent {
  readonly from: number;
  readonly to: number;
  readonly firstLine: number;
  readonly lastLine: number;
  readonly cut: boolean;
}

function extentOf(state: EditorState, from: number, to: number): Extent {
  const first = state.doc.lineAt(from);
  const last = state.doc.lineAt(to);
  const head = state.selection.main.head;
  let end = last.number;
  let cut = false;
  if (head >= first.from && head <= last.to) {
    const caretLine = state.doc.lineAt(head);
    if (caretLine.number > first.number && !hasUnescapedPipe(caretLine.text)) {
      end = caretLine.number - 1;
      cut = true;
    }
  }
  return { from: first.from, to: state.doc.line(end).to, firstLine: first.number, lastLine: end, cut };
}

function linesOf(state: EditorState, extent: Extent): string[] {
  const lines: string[] = [];
  for (let n = extent.firstLine; n <= extent.lastLine; n += 1) lines.push(state.doc.line(n).text);
  return lines;
}

/** A transaction's changes (none when only the tree, the caret or the markers changed) and the text before them. */
interface Previous {
  readonly changes: ChangeSet | null;
  readonly startDoc: Text;
}

/** Whether the caret stands on a line without a `|` inside the table (which then ends above it). */
function caretCuts(state: EditorState, data: TableData): boolean {
  const head = state.selection.main.head;
  if (head < data.from || head > data.to) return false;
  const line = state.doc.lineAt(head);
  return line.from > data.from && !hasUnescapedPipe(line.text);
}

/** A table taken over from the previous tables: the entry it came from and the line indexes parsed again. */
interface Carried {
  readonly data: TableData;
  readonly from: TableEntry;
  readonly touched: ReadonlySet<number>;
}

const NOTHING_TOUCHED: ReadonlySet<number> = new Set();

/**
 * The table of `extent` from the one the previous tables had there: the same when the text did not
 * change, else updated on the lines the changes touched; null when it must be parsed. While the parser
 * has not reached the table's end, its node ends early: the table keeps its lines (when edited, as
 * long as every edited line still starts with a pipe).
 */
function carried(state: EditorState, previous: Previous, entry: TableEntry | undefined, extent: Extent): Carried | null {
  if (entry === undefined) return null;
  const before = entry.data;
  const endsEarly = (data: TableData) => data.to > extent.to && !syntaxTreeAvailable(state, data.to) && !caretCuts(state, data);
  if (previous.changes === null) return before.from === extent.from && (before.to === extent.to || endsEarly(before)) ? { data: before, from: entry, touched: NOTHING_TOUCHED } : null;
  const updated = updatedTable(before, previous.changes, previous.startDoc, state.doc);
  if (updated === null || updated.data.from !== extent.from) return null;
  const { data, touched } = updated;
  if (data.to === extent.to) return { data, from: entry, touched };
  return endsEarly(data) && linesStartWithPipe(data, touched, state.doc) ? { data, from: entry, touched } : null;
}

/** A cell shows a chip only for a formula that reads a `$` name: a cell without a `$` is not evaluated. */
const mayHaveChip = (text: string): boolean => text.includes('$');

function addChips(chips: Map<string, LineResult>, scope: CalculationScope, texts: readonly string[], row: CellRow): void {
  texts.forEach((text, col) => {
    const result = mayHaveChip(text) ? evaluateCellText(text, scope) : null;
    if (result !== null) chips.set(chipAddress(row, col), result);
  });
}

/**
 * The chips of a table's cells. A table carried over against the same scope keeps the chips of the
 * rows it did not parse again (the very same map when it parsed none), so that typing evaluates
 * only the typed row.
 */
function chipsFor(scope: CalculationScope, data: TableData, carriedFrom: Carried | null): ReadonlyMap<string, LineResult> {
  if (carriedFrom !== null && carriedFrom.from.scope === scope) {
    if (carriedFrom.touched.size === 0) return carriedFrom.from.chips;
    const chips = new Map(carriedFrom.from.chips);
    for (const index of carriedFrom.touched) {
      // Line 0 is the header, line 1 the delimiter row, then the body rows.
      const row: CellRow = index === 0 ? 'header' : index - 2;
      const texts = row === 'header' ? data.headers : data.rows[row]!;
      for (let col = 0; col < texts.length; col += 1) chips.delete(chipAddress(row, col));
      addChips(chips, scope, texts, row);
    }
    return chips;
  }
  const chips = new Map<string, LineResult>();
  addChips(chips, scope, data.headers, 'header');
  data.rows.forEach((cells, row) => addChips(chips, scope, cells, row));
  return chips;
}

/** A table entry moved by `delta` (every position of its model; its cells count from their lines). */
function movedEntry(entry: TableEntry, delta: number): TableEntry {
  const { data } = entry;
  const lineStarts = data.lineStarts.map((start) => (start < 0 ? start : start + delta));
  return { ...entry, data: { ...data, from: data.from + delta, to: data.to + delta, lineStarts } };
}

/** The entry a table's decoration holds, as drawn when the decoration was made. */
const entryOfDecoration = (decoration: Decoration): TableEntry => (decoration.spec as { entry: TableEntry }).entry;

// A decoration keeps the entry it was made with while the text before it changes: the entry is moved
// to where the decoration stands now when it is asked for, once per place.
const movedEntries = new WeakMap<Decoration, TableEntry>();

function entryAt(decoration: Decoration, from: number): TableEntry {
  const entry = entryOfDecoration(decoration);
  if (entry.data.from === from) return entry;
  const known = movedEntries.get(decoration);
  if (known !== undefined && known.data.from === from) return known;
  const moved = movedEntry(entry, from - entry.data.from);
  movedEntries.set(decoration, moved);
  return moved;
}

function tableDecoration(state: EditorState, entry: TableEntry, markers: readonly MarkerDisplayRecord[]): Decoration {
  const { data, key, chips } = entry;
  const widget = new TableWidget({ data, key, markers, chips, editable: !state.readOnly }, state.doc);
  return Decoration.replace({ widget, block: true, entry });
}

const markersOf = (records: readonly MarkerDisplayRecord[], data: TableData): MarkerDisplayRecord[] => records.filter((record) => record.from < data.to && record.to > data.from);

/** The containers a table may stand in: the walk goes into these and past every other block. */
const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

/** The tables of the syntax tree between `from` and `to` (all of them when no range is given), each with the extent of its lines. */
function tableExtents(state: EditorState, from?: number, to?: number): Extent[] {
  const extents: Extent[] = [];
  syntaxTree(state).iterate({
    from,
    to,
    enter: (node) => {
      if (node.name !== 'Table') return CONTAINERS.has(node.name) ? undefined : false;
      extents.push(extentOf(state, node.from, node.to));
      return false;
    },
  });
  return extents;
}

/** The table of an extent: taken over from the previous tables where it can be, else parsed. */
function tableOf(state: EditorState, previous: Previous, before: ReadonlyMap<number, TableEntry>, extent: Extent): { data: TableData; carried: Carried | null } {
  const kept = carried(state, previous, before.get(extent.from), extent);
  return { data: kept?.data ?? parseTableLines(linesOf(state, extent), extent.from), carried: kept };
}

/** Every table of the text, read from the whole syntax tree. */
function build(state: EditorState): Tables {
  const found = tableExtents(state)
    .filter((extent) => extent.lastLine >= extent.firstLine)
    .map((extent) => parseTableLines(linesOf(state, extent), extent.from));
  const keys = tableKeys(found);
  const records = state.field(recordsField, false) ?? [];
  const scope = calculationScopeOf(state);
  const ranges = found.map((data, index) => {
    const entry: TableEntry = { data, key: keys[index]!, chips: chipsFor(scope, data, null), scope };
    return tableDecoration(state, entry, markersOf(records, data)).range(data.from, data.to);
  });
  return { decorations: Decoration.set(ranges), scope };
}

/** The top-level blocks of a tree that `from`..`to` reaches, as one span (at least `from`..`to`). */
function blockSpan(tree: Tree, from: number, to: number): { from: number; to: number } {
  let start = from;
  let end = to;
  tree.iterate({
    from,
    to,
    enter: (node) => {
      if (node.name === 'Document') return undefined;
      start = Math.min(start, node.from);
      end = Math.max(end, node.to);
      return false;
    },
  });
  return { from: start, to: end };
}

/** `from`..`to` of `doc` widened to whole lines, with the line before and the line after. */
function linesAround(doc: Text, from: number, to: number): { from: number; to: number } {
  const first = doc.lineAt(from);
  const last = doc.lineAt(to);
  return { from: first.number > 1 ? doc.line(first.number - 1).from : first.from, to: last.number < doc.lines ? doc.line(last.number + 1).to : last.to };
}

/**
 * The stretches of the new text whose tables may differ from the previous ones: what the edit
 * changed, widened to the blocks it reached before and after it (opening a code fence reaches to
 * the end of the text), the part of the text the parser has newly reached, and the lines of the caret
 * before and after (a line being typed under a table decides where the table ends).
 */
function dirtySpans(tr: Transaction): { from: number; to: number }[] {
  const { startState, state, changes } = tr;
  const before = syntaxTree(startState);
  const after = syntaxTree(state);
  const spans: { from: number; to: number }[] = [];
  changes.iterChanges((fromA, toA, fromB, toB) => {
    const lines = linesAround(startState.doc, fromA, toA);
    const old = blockSpan(before, lines.from, lines.to);
    const now = linesAround(state.doc, fromB, toB);
    spans.push({ from: Math.min(now.from, changes.mapPos(old.from, -1)), to: Math.max(now.to, changes.mapPos(old.to, 1)) });
  });
  const parsedBefore = changes.mapPos(before.length, -1);
  if (after.length > parsedBefore) spans.push({ from: parsedBefore, to: after.length });
  if (tr.selection !== undefined || tr.docChanged) {
    // A caret past the parsed text reaches no table the parser has found.
    for (const head of [changes.mapPos(startState.selection.main.head), state.selection.main.head]) if (head <= after.length) spans.push(linesAround(state.doc, head, head));
  }
  spans.sort((a, b) => a.from - b.from);
  const merged: { from: number; to: number }[] = [];
  for (const span of spans) {
    const last = merged[merged.length - 1];
    if (last !== undefined && span.from <= last.to + 1) last.to = Math.max(last.to, span.to);
    else merged.push({ ...span });
  }
  return merged;
}

interface Placed {
  readonly from: number;
  readonly to: number;
  readonly decoration: Decoration;
}

/** The decorations of `set` that touch `from`..`to`, in order. */
function placedIn(set: DecorationSet, from: number, to: number): Placed[] {
  const placed: Placed[] = [];
  set.between(from, to, (start, end, decoration) => {
    placed.push({ from: start, to: end, decoration });
  });
  return placed;
}

/**
 * The tables after a transaction that changed the text, the tree, the caret's line or the markers:
 * the previous decorations move with the text and only the tables of the stretches the
 * transaction reached are read again (each taken over from the table it was where it can be). The
 * keys, markers and chips of all tables are looked at again only when the tables' headers, the
 * markers or the calculation scope changed.
 */
function update(tables: Tables, tr: Transaction): Tables {
  const { state, changes } = tr;
  let decorations = tr.docChanged ? tables.decorations.map(changes) : tables.decorations;
  const previous: Previous = { changes: tr.docChanged ? changes : null, startDoc: tr.startState.doc };
  const inverse = tr.docChanged ? changes.invert(tr.startState.doc) : null;
  const records = state.field(recordsField, false) ?? [];
  const scope = calculationScopeOf(state);
  const parsed = syntaxTree(state).length;
  let keysChanged = false;
  for (const span of dirtySpans(tr)) {
    // The span grows to whole blocks of the new tree and over every previous table it touches.
    let { from, to } = span;
    for (let grown = true; grown; ) {
      const blocks = blockSpan(syntaxTree(state), from, Math.min(to, Math.max(from, parsed)));
      const old = placedIn(decorations, blocks.from, blocks.to);
      const start = Math.min(blocks.from, old[0]?.from ?? blocks.from);
      const end = Math.max(blocks.to, old[old.length - 1]?.to ?? blocks.to);
      grown = start < from || end > to;
      from = Math.min(from, start);
      to = Math.max(to, end);
    }
    // The previous tables, where they stood before the transaction, by where they start now.
    const oldFrom = inverse === null ? from : inverse.mapPos(from, -1);
    const oldTo = inverse === null ? to : inverse.mapPos(to, 1);
    const olds = placedIn(tables.decorations, oldFrom, oldTo).map(({ from: start, decoration }) => ({ decoration, entry: entryAt(decoration, start) }));
    const before = new Map<number, { decoration: Decoration; entry: TableEntry }>();
    for (const old of olds) before.set(inverse === null ? old.entry.data.from : changes.mapPos(old.entry.data.from, -1), old);
    const entries = new Map([...before].map(([at, { entry }]) => [at, entry]));
    // Past the parsed part of the text nothing is known yet: its tables come when the parser reaches them.
    const found = from > parsed ? [] : tableExtents(state, from, Math.min(to, parsed)).filter((extent) => extent.lastLine >= extent.firstLine && extent.from >= from && extent.to <= to);
    const tablesNow = found.map((extent) => tableOf(state, previous, entries, extent));
    const sameHeaders = tablesNow.length === olds.length && tablesNow.every(({ data }, index) => data.headers.join('\u0000') === olds[index]!.entry.data.headers.join('\u0000'));
    if (!sameHeaders) keysChanged = true;
    const added: Range<Decoration>[] = tablesNow.map(({ data, carried: kept }, index) => {
      const old = kept === null ? undefined : before.get(data.from);
      const key = sameHeaders ? olds[index]!.entry.key : '';
      const chips = chipsFor(scope, data, kept);
      // A table read again as it was, at most moved with the text before it, keeps its decoration
      // (and its entry, moved when asked for), so that the view does not look at it again.
      const same = old !== undefined && kept!.touched.size === 0 && data.to - data.from === old.entry.data.to - old.entry.data.from;
      if (same && old.entry.key === key && old.entry.chips === chips) return old.decoration.range(data.from, data.to);
      return tableDecoration(state, { data, key, chips, scope }, markersOf(records, data)).range(data.from, data.to);
    });
    decorations = decorations.update({ filter: () => false, filterFrom: from, filterTo: to, add: added });
  }
  const markersSet = tr.effects.some((effect) => effect.is(setRecordsEffect));
  if (keysChanged || markersSet || scope !== tables.scope) decorations = refreshed(state, decorations, keysChanged, markersSet, records, scope);
  if (decorations === tables.decorations && scope === tables.scope) return tables;
  return { decorations, scope };
}

/** A cell that may show a chip makes a table whose chips follow the calculation scope. */
const hasFormulaCell = (data: TableData): boolean => data.headers.some(mayHaveChip) || data.rows.some((row) => row.some(mayHaveChip));

/** Every table looked at again for its key (the headers changed), its markers or its chips (the scope changed); only a changed one gets a new decoration. */
function refreshed(state: EditorState, set: DecorationSet, keysChanged: boolean, markersSet: boolean, records: readonly MarkerDisplayRecord[], scope: CalculationScope): DecorationSet {
  const placed: { entry: TableEntry; decoration: Decoration }[] = [];
  for (const cursor = set.iter(); cursor.value !== null; cursor.next()) placed.push({ entry: entryAt(cursor.value, cursor.from), decoration: cursor.value });
  const keys = keysChanged ? tableKeys(placed.map(({ entry }) => entry.data)) : null;
  let changed = false;
  const ranges = placed.map(({ entry, decoration }, index) => {
    const { data } = entry;
    const key = keys?.[index] ?? entry.key;
    const chips = entry.scope !== scope && hasFormulaCell(data) ? chipsFor(scope, data, null) : entry.chips;
    const widget = (decoration.spec as { widget: TableWidget }).widget;
    const markers = markersSet ? markersOf(records, data) : widget.spec.markers;
    const markersMoved = markersSet && markersKey(markers) !== markersKey(widget.spec.markers);
    if (key === entry.key && chips === entry.chips && !markersMoved) return decoration.range(data.from, data.to);
    changed = true;
    return tableDecoration(state, { data, key, chips, scope }, markers).range(data.from, data.to);
  });
  return changed ? Decoration.set(ranges) : set;
}

function needsUpdate(tr: Transaction): boolean {
  if (tr.docChanged || tr.selection !== undefined || syntaxTree(tr.startState) !== syntaxTree(tr.state)) return true;
  return tr.startState.field(recordsField, false) !== tr.state.field(recordsField, false) || calculationScopeOf(tr.startState) !== calculationScopeOf(tr.state);
}

export const tablesField = StateField.define<Tables>({
  create: build,
  update(tables, tr) {
    if (tr.reconfigured || tr.startState.readOnly !== tr.state.readOnly) return build(tr.state);
    return needsUpdate(tr) ? update(tables, tr) : tables;
  },
  provide: (field) => EditorView.decorations.from(field, (tables) => tables.decorations),
});

const listed = new WeakMap<Tables, readonly TableEntry[]>();

/** Every table of the text, in order. */
export function tablesOf(state: EditorState): readonly TableEntry[] {
  const tables = state.field(tablesField, false);
  if (tables === undefined) return [];
  let entries = listed.get(tables);
  if (entries === undefined) {
    const found: TableEntry[] = [];
    for (const cursor = tables.decorations.iter(); cursor.value !== null; cursor.next()) found.push(entryAt(cursor.value, cursor.from));
    entries = found;
    listed.set(tables, entries);
  }
  return entries;
}

/** The table whose lines hold `pos`. */
export function tableAt(state: EditorState, pos: number): TableEntry | null {
  const tables = state.field(tablesField, false);
  let found: TableEntry | null = null;
  tables?.decorations.between(pos, pos, (from, to, decoration) => {
    if (pos < from || pos > to) return undefined;
    found = entryAt(decoration, from);
    return false;
  });
  return found;
}
