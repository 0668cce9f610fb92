// The pipe tables of a Markdown document and the block widgets that show them as grids. Rebuilt when
// the text, the syntax tree, the markers or the read-only state change, or when the caret moves
// onto or off a line being typed under a table; otherwise kept as they are. A rebuild takes each
// table the edit did not reach as it was (moved with the text before it) and parses again only the
// lines an edit touched.

import { syntaxTree, syntaxTreeAvailable } from '@codemirror/language';
import { type ChangeSet, type EditorState, type Range, StateField, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { recordsField } from '../markers/display/markerFields';
import type { MarkerDisplayRecord } from '../markers/display/displayRecords';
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
  readonly tables: readonly TableEntry[];
  readonly decorations: DecorationSet;
  /** What the caret decides: the table a line being typed cuts short, as "from:end". */
  readonly cutKey: string;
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

/** The tables before a transaction, with its changes (none when only the tree or the markers changed). */
interface Previous {
  readonly tables: readonly TableEntry[];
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

function build(state: EditorState, previous: Previous | null = null): Tables {
  const found: { data: TableData; carried: Carried | null }[] = [];
  let cutKey = '';
  // The previous tables by where they start now.
  const before = new Map<number, TableEntry>();
  for (const entry of previous?.tables ?? []) before.set(previous!.changes === null ? entry.data.from : previous!.changes.mapPos(entry.data.from, -1), entry);
  syntaxTree(state).iterate({
    enter: (node) => {
      if (node.name !== 'Table') return node.name === 'Document' || node.name === 'Blockquote' || node.name === 'BulletList' || node.name === 'OrderedList' || node.name === 'ListItem' ? undefined : false;
      const extent = extentOf(state, node.from, node.to);
      const lineCount = extent.lastLine - extent.firstLine + 1;
      if (extent.cut) cutKey += `${extent.from}:${lineCount};`;
      if (lineCount > 0) {
        const kept = previous === null ? null : carried(state, previous, before.get(extent.from), extent);
        found.push({ data: kept?.data ?? parseTableLines(linesOf(state, extent), extent.from), carried: kept });
      }
      return false;
    },
  });
  const keys = tableKeys(found.map(({ data }) => data));
  const records = state.field(recordsField, false) ?? [];
  const editable = !state.readOnly;
  const scope = calculationScopeOf(state);
  const ranges: Range<Decoration>[] = [];
  const tables = found.map(({ data, carried: kept }, index) => ({ data, key: keys[index]!, chips: chipsFor(scope, data, kept), scope }));
  for (const { data, key, chips } of tables) {
    const markers: MarkerDisplayRecord[] = records.filter((record) => record.from < data.to && record.to > data.from);
    const widget = new TableWidget({ data, key, markers, chips, editable }, state.doc);
    ranges.push(Decoration.replace({ widget, block: true }).range(data.from, data.to));
  }
  return { tables, decorations: Decoration.set(ranges, true), cutKey };
}

function insideTableNode(state: EditorState, pos: number): boolean {
  for (let node: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, 1); node !== null; node = node.parent) {
    if (node.name === 'Table') return true;
  }
  return false;
}

/** The cut key alone, to tell whether a caret move changes which lines the tables hold. */
function cutKeyOf(state: EditorState, tables: readonly TableEntry[]): string {
  const head = state.selection.main.head;
  let key = '';
  for (const { data } of tables) {
    const first = state.doc.lineAt(data.from);
    if (head < first.from) break;
    // The table's syntax may reach further than its drawn lines: look at the line after it too.
    const limit = data.to + 1 > state.doc.length ? data.to : state.doc.lineAt(data.to + 1).to;
    if (head > limit) continue;
    const caretLine = state.doc.lineAt(head);
    if (caretLine.number > first.number && !hasUnescapedPipe(caretLine.text) && insideTableNode(state, caretLine.from)) key += `${first.from}:${caretLine.number - first.number};`;
  }
  return key;
}

function needsRebuild(tr: Transaction): boolean {
  if (tr.docChanged || tr.reconfigured || syntaxTree(tr.startState) !== syntaxTree(tr.state)) return true;
  if (tr.startState.readOnly !== tr.state.readOnly) return true;
  return tr.startState.field(recordsField, false) !== tr.state.field(recordsField, false);
}

export const tablesField = StateField.define<Tables>({
  create: build,
  update(tables, tr) {
    if (tr.reconfigured || tr.startState.readOnly !== tr.state.readOnly) return build(tr.state);
    if (needsRebuild(tr)) return build(tr.state, { tables: tables.tables, changes: tr.docChanged ? tr.changes : null, startDoc: tr.startState.doc });
    if (tr.selection === undefined) return tables;
    return cutKeyOf(tr.state, tables.tables) === tables.cutKey ? tables : build(tr.state);
  },
  provide: (field) => EditorView.decorations.from(field, (tables) => tables.decorations),
});

export function tablesOf(state: EditorState): readonly TableEntry[] {
  return state.field(tablesField, false)?.tables ?? [];
}

/** The table whose lines hold `pos`. */
export function tableAt(state: EditorState, pos: number): TableEntry | null {
  return tablesOf(state).find(({ data }) => pos >= data.from && pos <= data.to) ?? null;
}
