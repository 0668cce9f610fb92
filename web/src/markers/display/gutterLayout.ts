// Which markers show beside which line: records whose start lies in the text (assessments only with a
// status), grouped by the line of their start, with markers inside a Markdown table on the table's
// first line. The gutter is as many 14 px cells wide as the fullest line has markers, at most 3.

import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { MarkerDisplayRecord } from './displayRecords';

export const GUTTER_CELL_PX = 14;
export const MAX_GUTTER_CELLS = 3;

export interface GutterLine {
  /** The start of the line the dots are drawn on. */
  readonly lineFrom: number;
  readonly records: readonly MarkerDisplayRecord[];
}

export interface GutterLayout {
  readonly lines: readonly GutterLine[];
  readonly cells: number;
}

/** The start of the first line of the table holding `pos`, or of `pos`'s own line. */
function anchorLine(state: EditorState, pos: number): number {
  for (let node: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, 1); node !== null; node = node.parent) {
    if (node.name === 'Table') return state.doc.lineAt(node.from).from;
  }
  return state.doc.lineAt(pos).from;
}

export function gutterLayout(state: EditorState, records: readonly MarkerDisplayRecord[]): GutterLayout {
  const length = state.doc.length;
  const shown = records
    .filter((record) => record.from >= 0 && record.from <= length && (record.semantics === 'annotation' || record.status !== undefined))
    .sort((a, b) => a.from - b.from || a.to - b.to);
  const byLine = new Map<number, MarkerDisplayRecord[]>();
  for (const record of shown) {
    const line = anchorLine(state, record.from);
    const list = byLine.get(line) ?? [];
    list.push(record);
    byLine.set(line, list);
  }
  const lines = [...byLine.entries()].sort((a, b) => a[0] - b[0]).map(([lineFrom, list]) => ({ lineFrom, records: list }));
  const fullest = lines.reduce((most, line) => Math.max(most, line.records.length), 1);
  return { lines, cells: Math.min(MAX_GUTTER_CELLS, fullest) };
}

/** The dots drawn for a line: all of up to 3, else the first 2 and a cluster of the rest. */
export function lineDots(records: readonly MarkerDisplayRecord[]): { dots: readonly MarkerDisplayRecord[]; clustered: number } {
  if (records.length <= MAX_GUTTER_CELLS) return { dots: records, clustered: 0 };
  return { dots: records.slice(0, 2), clustered: records.length - 2 };
}
