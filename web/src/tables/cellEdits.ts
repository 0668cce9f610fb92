// Edits made in a cell's rendered text, turned into edits of the cell's source text. The rendered
// text shows fewer characters than the source (marks and escapes are hidden); each rendered
// character knows its source offset, so positions and ranges map back through that list.

/** Typed or replacement text as a cell can hold it: one line, every `|` escaped. */
export function escapeCellText(text: string): string {
  return text.replace(/\r\n|\r|\n/g, ' ').replace(/\|/g, '\\|');
}

/** Pasted text: several lines are trimmed, empty ones dropped and the rest joined with ", ". */
export function pastedCellText(text: string): string {
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length <= 1) return escapeCellText(text);
  return escapeCellText(
    lines
      .map((line) => line.trim())
      .filter((line) => line !== '')
      .join(', '),
  );
}

/** The rendered text of a cell and the source offset (within the cell's text) of each character. */
export interface CellMap {
  readonly rendered: string;
  readonly offsets: readonly number[];
  readonly source: string;
  /** Where the rendered content begins in the source (after a task box). */
  readonly start: number;
}

/** Where a rendered character's source starts: on the backslash when it was written escaped. */
function charStart(map: CellMap, index: number): number {
  const at = map.offsets[index]!;
  const escaped = at > 0 && map.source[at - 1] === '\\' && (index === 0 || map.offsets[index - 1] !== at - 1);
  return escaped ? at - 1 : at;
}

/** The source offset of a rendered caret position: at the cell's edges outside every mark, else right after the character before. */
export function sourcePosition(map: CellMap, pos: number): number {
  if (pos <= 0) return map.start;
  if (pos >= map.rendered.length) return map.source.length;
  return map.offsets[pos - 1]! + 1;
}

/** The rendered caret position of a source offset (the inverse of `sourcePosition`, rounding down). */
export function renderedPosition(map: CellMap, offset: number): number {
  if (offset >= map.source.length) return map.rendered.length;
  let pos = 0;
  while (pos < map.offsets.length && map.offsets[pos]! < offset) pos += 1;
  return pos;
}

export interface SourceEdit {
  readonly from: number;
  readonly to: number;
  readonly insert: string;
}

/** Replacing the rendered range from..to with `insert` (already escaped). */
export function replaceRendered(map: CellMap, from: number, to: number, insert: string): SourceEdit {
  if (from === to) {
    const at = sourcePosition(map, from);
    return { from: at, to: at, insert };
  }
  const start = from <= 0 ? map.start : from >= map.rendered.length ? map.source.length : charStart(map, from);
  const end = to >= map.rendered.length ? map.source.length : map.offsets[to - 1]! + 1;
  // A range reaching an edge of the cell takes the marks at that edge with it.
  return { from: start, to: end, insert };
}

export type DeleteKind = 'backward' | 'forward' | 'word-backward' | 'word-forward';

/** Deleting at a collapsed caret; null when there is nothing to delete. */
export function deleteAt(map: CellMap, pos: number, kind: DeleteKind): SourceEdit | null {
  const text = map.rendered;
  let from = pos;
  let to = pos;
  if (kind === 'backward') from = pos - 1;
  else if (kind === 'forward') to = pos + 1;
  else if (kind === 'word-backward') {
    while (from > 0 && /\s/.test(text[from - 1]!)) from -= 1;
    while (from > 0 && !/\s/.test(text[from - 1]!)) from -= 1;
  } else {
    while (to < text.length && /\s/.test(text[to]!)) to += 1;
    while (to < text.length && !/\s/.test(text[to]!)) to += 1;
  }
  if (from < 0 || to > text.length || from === to) return null;
  const start = charStart(map, from);
  const end = map.offsets[to - 1]! + 1;
  return { from: start, to: end, insert: '' };
}

/** Toggles `mark` around the source range from..to: removed when the range is enclosed by it or starts and ends with it. */
export function toggleMarks(source: string, from: number, to: number, mark: string): { text: string; from: number; to: number } {
  let start = from;
  let end = to;
  while (start < end && /[\r\n]/.test(source[start]!)) start += 1;
  while (end > start && /[\r\n]/.test(source[end - 1]!)) end -= 1;
  const inner = source.slice(start, end);
  const m = mark.length;
  if (source.slice(start - m, start) === mark && source.slice(end, end + m) === mark) {
    return { text: source.slice(0, start - m) + inner + source.slice(end + m), from: start - m, to: end - m };
  }
  if (inner.length >= 2 * m && inner.startsWith(mark) && inner.endsWith(mark)) {
    const bare = inner.slice(m, inner.length - m);
    return { text: source.slice(0, start) + bare + source.slice(end), from: start, to: start + bare.length };
  }
  return { text: `${source.slice(0, start)}${mark}${inner}${mark}${source.slice(end)}`, from: start + m, to: end + m };
}

/** Cells as tab-separated text: rows on lines, tabs inside cells turned into spaces. */
export function cellsAsTsv(rows: readonly (readonly string[])[]): string {
  return rows.map((row) => row.map((cell) => cell.replace(/\t/g, ' ')).join('\t')).join('\n');
}
