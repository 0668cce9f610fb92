// A pipe table read from its source lines: header and body cell texts (trimmed), the column
// alignments of the delimiter row, where each line starts in the document and where each cell's text
// stands in its line. Cells count from their line's start, so that an edit moves only the starts of
// the lines after it and no cell of theirs. Rows are padded to the widest row so that every row has
// one cell per column.

export type Alignment = 'left' | 'center' | 'right';

/** Where a cell's trimmed text stands, from its line's start (in a table's model) or in the document; an empty cell has 0..0. */
export interface CellRange {
  readonly from: number;
  readonly to: number;
}

export interface TableData {
  readonly headers: readonly string[];
  readonly alignments: readonly Alignment[];
  readonly rows: readonly (readonly string[])[];
  readonly from: number;
  readonly to: number;
  readonly headerOffsets: readonly CellRange[];
  readonly rowOffsets: readonly (readonly CellRange[])[];
  /** Where typing into each cell inserts when it is empty, from its line's start; -1 for a cell the row's source lacks. */
  readonly headerSlots: readonly number[];
  readonly rowSlots: readonly (readonly number[])[];
  /** Where each source line starts: the header line, the delimiter line (or -1), then the body lines. */
  readonly lineStarts: readonly number[];
}

export interface SplitCell {
  readonly text: string;
  readonly from: number;
  readonly to: number;
  /** Where text typed into the cell goes while it is empty. */
  readonly slot: number;
}

const EMPTY_RANGE: CellRange = { from: 0, to: 0 };

/** Whether `text` holds a `|` that no backslash escapes. */
export function hasUnescapedPipe(text: string): boolean {
  for (let index = 0; index < text.length; index += 1) {
    if (text[index] === '\\') index += 1;
    else if (text[index] === '|') return true;
  }
  return false;
}

/** The cells of one row line: split at unescaped `|`, the outer pipes optional; offsets from the line's start. */
export function splitRow(line: string): SplitCell[] {
  const bounds: number[] = [];
  for (let index = 0; index < line.length; index += 1) {
    if (line[index] === '\\') index += 1;
    else if (line[index] === '|') bounds.push(index);
  }
  const pieces: { start: number; end: number }[] = [];
  let start = 0;
  for (const bound of bounds) {
    pieces.push({ start, end: bound });
    start = bound + 1;
  }
  pieces.push({ start, end: line.length });
  // A leading pipe leaves an empty first piece, a trailing one an empty last piece.
  if (pieces.length > 1 && line.slice(0, pieces[0]!.end).trim() === '') pieces.shift();
  if (pieces.length > 1) {
    const last = pieces[pieces.length - 1]!;
    if (line.slice(last.start, last.end).trim() === '') pieces.pop();
  }
  return pieces.map(({ start: from, end: to }) => {
    const raw = line.slice(from, to);
    const lead = raw.length - raw.trimStart().length;
    const text = raw.trim();
    const slot = from + (text === '' ? Math.min(1, raw.length) : lead);
    return { text, from: from + lead, to: from + lead + text.length, slot };
  });
}

/** Whether a line is a delimiter row: only `|`, spaces, `:`, `*`, `-`, with at least one `-`. */
export function isDelimiterRow(line: string): boolean {
  return /^[|\s:*-]*$/.test(line) && line.includes('-');
}

export function alignmentOf(cell: string): Alignment {
  const text = cell.trim();
  if (text.length > 1 && text.startsWith(':') && text.endsWith(':')) return 'center';
  if (text.endsWith(':')) return 'right';
  return 'left';
}

/** Parses the lines of a table (the first being its header), `from` being where the first line starts. */
export function parseTableLines(lines: readonly string[], from: number): TableData {
  const lineStarts: number[] = [];
  let at = from;
  for (const line of lines) {
    lineStarts.push(at);
    at += line.length + 1;
  }
  const header = splitRow(lines[0] ?? '');
  const hasDelimiter = lines.length > 1 && isDelimiterRow(lines[1]!);
  const delimiter = hasDelimiter ? splitRow(lines[1]!).map((cell) => alignmentOf(cell.text)) : [];
  const bodyStart = hasDelimiter ? 2 : 1;
  const body = lines.slice(bodyStart).map((line) => splitRow(line));
  const width = Math.max(header.length, ...body.map((row) => row.length));
  const paddedHeader = rowOf(header, width);
  const paddedBody = body.map((cells) => rowOf(cells, width));
  const starts = hasDelimiter ? lineStarts : [lineStarts[0]!, -1, ...lineStarts.slice(1)];
  return {
    headers: paddedHeader.texts,
    alignments: Array.from({ length: width }, (_, index) => delimiter[index] ?? 'left'),
    rows: paddedBody.map((row) => row.texts),
    from,
    to: at - 1,
    headerOffsets: paddedHeader.ranges,
    rowOffsets: paddedBody.map((row) => row.ranges),
    headerSlots: paddedHeader.slots,
    rowSlots: paddedBody.map((row) => row.slots),
    lineStarts: starts,
  };
}

/** One row's cells padded to `width`: their texts, where the texts stand, and where typing goes. */
export function rowOf(cells: readonly SplitCell[], width: number): { texts: string[]; ranges: CellRange[]; slots: number[] } {
  const padded = Array.from({ length: width }, (_, index) => cells[index] ?? null);
  return {
    texts: padded.map((cell) => cell?.text ?? ''),
    ranges: padded.map((cell) => (cell === null || cell.text === '' ? EMPTY_RANGE : { from: cell.from, to: cell.to })),
    slots: padded.map((cell) => (cell === null ? -1 : cell.text === '' ? cell.slot : cell.from)),
  };
}

/** The key a table's stored widths are kept under: the column count, the same-header count before it and the headers. */
export function tableKey(headers: readonly string[], earlierSame: number): string {
  return `${headers.length}|${earlierSame}|${headers.map((header) => header.trim()).join('\u0000')}`;
}

/** The keys of the tables of a document, in order (tables with the same headers counted apart). */
export function tableKeys(tables: readonly { readonly headers: readonly string[] }[]): string[] {
  const seen = new Map<string, number>();
  return tables.map((table) => {
    const base = tableKey(table.headers, 0);
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    return tableKey(table.headers, count);
  });
}

/** A cell address as the chips and the DOM use it: "header" or the body row index, and the column. */
export type CellRow = 'header' | number;

export function cellText(table: TableData, row: CellRow, col: number): string {
  return row === 'header' ? (table.headers[col] ?? '') : (table.rows[row]?.[col] ?? '');
}

/** Where the source line of a row starts in the document. */
export function rowLineStart(table: TableData, row: CellRow): number {
  return table.lineStarts[row === 'header' ? 0 : row + 2] ?? -1;
}

/** Where a cell's trimmed text stands in the document; an empty cell (or one its row lacks) has 0..0. */
export function cellRange(table: TableData, row: CellRow, col: number): CellRange {
  const range = (row === 'header' ? table.headerOffsets[col] : table.rowOffsets[row]?.[col]) ?? EMPTY_RANGE;
  if (range.to <= range.from) return EMPTY_RANGE;
  const start = rowLineStart(table, row);
  return { from: start + range.from, to: start + range.to };
}

/** Where a cell's text starts in the document (its slot when empty; -1 when its row lacks the cell). */
export function cellStart(table: TableData, row: CellRow, col: number): number {
  const range = cellRange(table, row, col);
  if (range.to > range.from) return range.from;
  const slot = (row === 'header' ? table.headerSlots[col] : table.rowSlots[row]?.[col]) ?? -1;
  return slot < 0 ? -1 : rowLineStart(table, row) + slot;
}

/** The grid row (0 the header) and the column nearest to `pos` in its table. */
export function gridAddressAt(data: TableData, pos: number): { row: number; col: number } {
  let line = 0;
  for (let index = 0; index < data.lineStarts.length; index += 1) if (data.lineStarts[index]! >= 0 && data.lineStarts[index]! <= pos) line = index;
  const row = line <= 1 ? 0 : line - 1;
  const address: CellRow = row === 0 ? 'header' : row - 1;
  let col = 0;
  let best = Infinity;
  data.headers.forEach((_, index) => {
    const range = cellRange(data, address, index);
    const from = range.to > range.from ? range.from : cellStart(data, address, index);
    const to = range.to > range.from ? range.to : from;
    if (from < 0) return;
    const distance = pos < from ? from - pos : pos > to ? pos - to : 0;
    if (distance < best) {
      best = distance;
      col = index;
    }
  });
  return { row, col };
}
