// A table's model after an edit, with only the lines the edit touched parsed again: every other row
// keeps its texts and cells (the same arrays, as cells count from their line's start) and only its
// line's start moves with the text before it. When an edit may change more
// than the cells of the lines it touched (a line added or removed, the second line, which decides
// whether there is a delimiter row, a cell more or less on a line), there is no answer and the
// table is parsed whole.

import type { ChangeSet, Text } from '@codemirror/state';
import { rowOf, splitRow, type TableData } from './tableData';

/** The index in `lineStarts` of the line holding `pos` (0 the header, 1 the delimiter, then the body). */
function lineIndexAt(starts: readonly number[], pos: number): number {
  let low = 0;
  let high = starts.length - 1;
  let found = 0;
  while (low <= high) {
    const middle = (low + high) >> 1;
    // A table without a delimiter row has -1 there: it sorts with the header.
    const start = starts[middle]! < 0 ? starts[0]! : starts[middle]!;
    if (start <= pos) {
      found = middle;
      low = middle + 1;
    } else high = middle - 1;
  }
  return starts[found]! < 0 ? 0 : found;
}

/** How many cells a row's source has (the padded ones have no slot). */
const sourceCells = (slots: readonly number[]): number => slots.reduce((count, slot) => (slot < 0 ? count : count + 1), 0);


/** The lines of `before` that `changes` touch, by index in `lineStarts`; null when a change spans lines or touches the second line. */
function touchedLines(before: TableData, changes: ChangeSet, startDoc: Text): Set<number> | null {
  const touched = new Set<number>();
  const second = before.lineStarts[1]! >= 0 ? 1 : 2;
  let spans = false;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    if (spans || toA < before.from || fromA > before.to) return;
    // The table's first line starts a line and its last one ends one: a change on one line that reaches the table is on one of its lines.
    if (inserted.lines > 1 || startDoc.lineAt(fromA).number !== startDoc.lineAt(toA).number) {
      spans = true;
      return;
    }
    const index = lineIndexAt(before.lineStarts, fromA);
    if (index === second) spans = true;
    else touched.add(index);
  });
  return spans ? null : touched;
}

/** `before` after `changes` (`startDoc` the text before them, `doc` after) with the indexes of the lines parsed again, or null when it must be parsed whole. */
export function updatedTable(before: TableData, changes: ChangeSet, startDoc: Text, doc: Text): { data: TableData; touched: ReadonlySet<number> } | null {
  const touched = touchedLines(before, changes, startDoc);
  if (touched === null) return null;
  // A table the changes neither reach nor move is the very same model.
  if (touched.size === 0 && changes.mapPos(before.from, -1) === before.from && changes.mapPos(before.to, 1) === before.to) return { data: before, touched };
  const width = before.headers.length;
  const moved = (pos: number) => changes.mapPos(pos, -1) - pos;
  const lineStarts = before.lineStarts.map((start) => (start < 0 ? start : start + moved(start)));
  /** The cells of a touched line as it reads now, or null when its count of cells changed. */
  const reparsed = (index: number, slots: readonly number[]) => {
    const line = doc.lineAt(lineStarts[index]!);
    const cells = splitRow(line.text);
    return cells.length === sourceCells(slots) ? rowOf(cells, width) : null;
  };
  let { headers, headerOffsets, headerSlots } = before;
  if (touched.has(0)) {
    const header = reparsed(0, before.headerSlots);
    if (header === null) return null;
    ({ texts: headers, ranges: headerOffsets, slots: headerSlots } = header);
  }
  const rows = [...before.rows];
  const rowOffsets = [...before.rowOffsets];
  const rowSlots = [...before.rowSlots];
  for (const index of touched) {
    if (index < 2) continue;
    const row = index - 2;
    const cells = reparsed(index, before.rowSlots[row]!);
    if (cells === null) return null;
    rows[row] = cells.texts;
    rowOffsets[row] = cells.ranges;
    rowSlots[row] = cells.slots;
  }
  const data: TableData = {
    headers,
    alignments: before.alignments,
    rows,
    from: lineStarts[0]!,
    to: changes.mapPos(before.to, 1),
    headerOffsets,
    rowOffsets,
    headerSlots,
    rowSlots,
    lineStarts,
  };
  return { data, touched };
}

/** Whether every line of `data` at these indexes starts with a pipe, so that it stays a row of the table whatever it holds. */
export function linesStartWithPipe(data: TableData, indexes: ReadonlySet<number>, doc: Text): boolean {
  for (const index of indexes) if (!/^ {0,3}\|/.test(doc.lineAt(data.lineStarts[index]!).text)) return false;
  return true;
}
