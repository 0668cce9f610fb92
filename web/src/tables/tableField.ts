// The pipe tables of a Markdown document and the block widgets that show them as grids. Rebuilt when
// the text, the syntax tree, the markers or the read-only state change, or when the caret moves
// onto or off a line being typed under a table; otherwise kept as they are.

import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Range, StateField, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { recordsField } from '../markers/display/markerFields';
import type { MarkerDisplayRecord } from '../markers/display/displayRecords';
import { calculationScopeOf, evaluateCellText, type LineResult } from '../calculations/api';
import { chipAddress } from './gridDom';
import { hasUnescapedPipe, parseTableLines, tableKeys, type TableData } from './tableData';
import { TableWidget } from './tableWidget';

export interface TableEntry {
  readonly data: TableData;
  readonly key: string;
}

interface Tables {
  readonly tables: readonly TableEntry[];
  readonly decorations: DecorationSet;
  /** What the caret decides: the table a line being typed cuts short, as "from:end". */
  readonly cutKey: string;
}

/** The table's lines as far as they belong to it: a line being typed below it (no `|`) is left out. */
function tableLines(state: EditorState, from: number, to: number): { lines: string[]; cut: boolean } {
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
  const lines: string[] = [];
  for (let n = first.number; n <= end; n += 1) lines.push(state.doc.line(n).text);
  return { lines, cut };
}

function chipsFor(state: EditorState, data: TableData): Map<string, LineResult> {
  const chips = new Map<string, LineResult>();
  const scope = calculationScopeOf(state);
  data.headers.forEach((text, col) => {
    const result = text === '' ? null : evaluateCellText(text, scope);
    if (result !== null) chips.set(chipAddress('header', col), result);
  });
  data.rows.forEach((cells, row) =>
    cells.forEach((text, col) => {
      const result = text === '' ? null : evaluateCellText(text, scope);
      if (result !== null) chips.set(chipAddress(row, col), result);
    }),
  );
  return chips;
}

function build(state: EditorState): Tables {
  const found: TableData[] = [];
  let cutKey = '';
  syntaxTree(state).iterate({
    enter: (node) => {
      if (node.name !== 'Table') return node.name === 'Document' || node.name === 'Blockquote' || node.name === 'BulletList' || node.name === 'OrderedList' || node.name === 'ListItem' ? undefined : false;
      const start = state.doc.lineAt(node.from).from;
      const { lines, cut } = tableLines(state, node.from, node.to);
      if (cut) cutKey += `${start}:${lines.length};`;
      if (lines.length > 0) found.push(parseTableLines(lines, start));
      return false;
    },
  });
  const keys = tableKeys(found);
  const records = state.field(recordsField, false) ?? [];
  const editable = !state.readOnly;
  const ranges: Range<Decoration>[] = [];
  const tables = found.map((data, index) => ({ data, key: keys[index]! }));
  for (const { data, key } of tables) {
    const markers: MarkerDisplayRecord[] = records.filter((record) => record.from < data.to && record.to > data.from);
    const widget = new TableWidget({ data, key, markers, chips: chipsFor(state, data), editable }, state.doc.sliceString(data.from, data.to));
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
    if (needsRebuild(tr)) return build(tr.state);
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
