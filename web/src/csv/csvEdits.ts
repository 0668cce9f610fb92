// How a change of the grid reaches the document's text. Once the text is known to be the grid's own
// writing with one line per row, a change of cells rewrites only the lines of the rows it touched,
// so a keystroke costs what its row costs, not what the file costs. Every other change (rows or
// columns added, moved or deleted, the header switched, a cell with a line break) writes the whole
// text again, in the text's own line ends and final line break. A keystroke's change may wait (until
// the frame that shows it is drawn, or the typing pauses): the document is no part of what the user sees.

import { changedCellRow, type Grid } from './csvGrid';
import type { Later } from './deferred';
import { cachedCsvRow, csvTextFromGrid, csvTextOfGrid, type RowLineCache } from './csvText';

/** The document the grid writes into. */
export interface CsvDocument {
  /** The line break the document's lines are split at and joined with ("\n" or "\r\n"). */
  readonly lineBreak: string;
  /** The document's whole text. */
  text(): string;
  replaceAll(text: string): void;
  /**
   * Replaces lines `from` to `to` (0-based, `to` excluded; without their line breaks) by the lines
   * of `text` (separated by "\n", joined in the document's own line break), as many as it replaces;
   * false when the document has fewer lines.
   */
  replaceLines(from: number, to: number, text: string): boolean;
}

export interface WrittenGrid {
  readonly grid: Grid;
  readonly hasHeaderRow: boolean;
  readonly delimiter: string;
}

/** Lines `from` to `to` of the text, now `text`, formerly `previous`. */
export interface LinesChange {
  readonly from: number;
  readonly to: number;
  readonly text: string;
  readonly previous: string;
}

const headerLines = (written: WrittenGrid) => (written.hasHeaderRow && written.grid.headers.length > 0 ? 1 : 0);

/** Whether every line end of `text` is `lineBreak`, so that the document's lines are the text's. */
function lineEndsAre(text: string, lineBreak: string): boolean {
  if (lineBreak === '\n') return !text.includes('\r');
  return text.split(lineBreak).every((part) => !part.includes('\n') && !part.includes('\r'));
}

const oneLine = (line: string) => !line.includes('\n') && !line.includes('\r');

/**
 * Whether `text` is the writing of `written` with one line per row, in the document's line breaks:
 * then a row's line is its index after the header line, and a change of cells can replace just the
 * lines of its rows.
 */
export function writtenLinePerRow(text: string, written: WrittenGrid, cache: RowLineCache, lineBreak: string): boolean {
  const { grid, hasHeaderRow, delimiter } = written;
  if (grid.headers.length === 0 && grid.rows.length === 0) return false;
  if (text.trim() === '') return false;
  if (csvTextOfGrid(text, grid.rows, grid.headers, hasHeaderRow, delimiter, cache) !== text) return false;
  if (!lineEndsAre(text, lineBreak)) return false;
  if (hasHeaderRow && !oneLine(cachedCsvRow(grid.headers, delimiter, cache))) return false;
  return grid.rows.every((row) => oneLine(cachedCsvRow(row, delimiter, cache)));
}

/**
 * The lines that change from `before` (written line per row) to `after`, when only cells of rows
 * changed and every changed row is still one non-empty line; null when the whole text must be
 * written. A row that is the same array is the same row: the grid's operations replace the rows
 * they change.
 */
export function changedRowLines(before: WrittenGrid, after: WrittenGrid, cache: RowLineCache): LinesChange | null {
  const old = before.grid.rows;
  const rows = after.grid.rows;
  if (before.grid.headers !== after.grid.headers || before.hasHeaderRow !== after.hasHeaderRow || before.delimiter !== after.delimiter) return null;
  if (old.length !== rows.length || rows.length === 0) return null;
  // A change of one cell names its row; any other change of rows is found by comparing them.
  const cellRow = changedCellRow(old, rows);
  let first = cellRow ?? 0;
  let last = first;
  if (cellRow === null) {
    while (first < rows.length && old[first] === rows[first]) first += 1;
    if (first === rows.length) return null;
    last = rows.length - 1;
    while (old[last] === rows[last]) last -= 1;
  }
  const lines: string[] = [];
  const previous: string[] = [];
  for (let index = first; index <= last; index += 1) {
    const line = cachedCsvRow(rows[index]!, after.delimiter, cache);
    // An empty line could end the text with a line break it did not have; a line break in a
    // cell makes the row more than one line: the whole text is written then.
    if (line === '' || line.includes('\n') || line.includes('\r')) return null;
    lines.push(line);
    previous.push(cachedCsvRow(old[index]!, before.delimiter, cache));
  }
  const offset = headerLines(after);
  return { from: first + offset, to: last + 1 + offset, text: lines.join('\n'), previous: previous.join('\n') };
}

/**
 * What the writer knows of the document's text: read from outside or written whole by the grid
 * (either may be one line per row; the next change finds out), read and found not to be the grid's
 * writing, the line-per-row writing of a grid, or not line per row after the grid wrote it whole.
 */
type TextKnown = 'read' | 'written' | 'read-not-line-per-row' | WrittenGrid | 'not-line-per-row';

/**
 * Writes the grid's changes into one document, keeping the written lines of rows per delimiter. A
 * change written later waits, joined with the changes after it, until the last one's wait ends,
 * another change is written now, or `flush` is called: the document's text is read only after a flush.
 */
export class GridWriter {
  private m_known: TextKnown = 'read';
  private m_lines: { delimiter: string; cache: RowLineCache } | null = null;
  private m_waiting: { before: () => WrittenGrid; next: () => WrittenGrid } | null = null;
  private m_cancelWait: (() => void) | null = null;

  /** `onWritten` hears of every write that changed the text, also of those that waited. */
  constructor(
    private readonly m_document: () => CsvDocument,
    private readonly m_onWritten: (next: WrittenGrid) => void = () => undefined,
  ) {}

  /** The document's text changed outside the grid: a change still waiting is dropped with the old text. */
  textReplaced(): void {
    this.cancelWait();
    this.m_waiting = null;
    this.m_known = 'read';
  }

  /**
   * Writes `next`, shown instead of `before`, when `later` runs it (the changes waiting with it too) or
   * something is written now. Both are asked for only then: a keystroke's grid need not be made before.
   */
  writeLater(before: () => WrittenGrid, next: () => WrittenGrid, later: Later): void {
    this.m_waiting = { before: this.m_waiting?.before ?? before, next };
    this.cancelWait();
    this.m_cancelWait = later(() => {
      this.m_cancelWait = null;
      this.flush();
    });
  }

  /**
   * Finds out now whether the text read is `shown`'s writing line per row, which the first change
   * would otherwise find out (in a large file, at the cost of writing every row once): the grid
   * asks once it is shown, so that its first edit is as quick as the next ones.
   */
  prepare(shown: WrittenGrid): void {
    if (this.m_known !== 'read' || this.m_waiting !== null) return;
    const document = this.m_document();
    this.m_known = writtenLinePerRow(document.text(), shown, this.linesFor(shown.delimiter), document.lineBreak) ? shown : 'read-not-line-per-row';
  }

  /** Writes the change still waiting, if any. */
  flush(): void {
    const waiting = this.m_waiting;
    if (waiting === null) return;
    this.cancelWait();
    this.m_waiting = null;
    this.writeNow(waiting.before(), waiting.next());
  }

  /** Writes `next`, shown instead of `before`, after any change still waiting; answers whether the document's text changed. */
  write(before: WrittenGrid, next: WrittenGrid): boolean {
    this.flush();
    return this.writeNow(before, next);
  }

  private cancelWait(): void {
    this.m_cancelWait?.();
    this.m_cancelWait = null;
  }

  private writeNow(before: WrittenGrid, next: WrittenGrid): boolean {
    const changed = this.writeText(before, next);
    if (changed) this.m_onWritten(next);
    return changed;
  }

  private writeText(before: WrittenGrid, next: WrittenGrid): boolean {
    const document = this.m_document();
    let known = this.m_known;
    if (known === 'read' || known === 'written') {
      // Once per text the grid did not write line per row itself: is it the grid's writing?
      known = writtenLinePerRow(document.text(), before, this.linesFor(before.delimiter), document.lineBreak) ? before : known === 'written' ? 'not-line-per-row' : 'read';
    }
    const cache = this.linesFor(next.delimiter);
    let changed: boolean | null = null;
    if (typeof known === 'object') {
      const change = changedRowLines(known, next, cache);
      if (change !== null && change.text === change.previous) changed = false;
      else if (change !== null && document.replaceLines(change.from, change.to, change.text)) changed = true;
    }
    if (changed !== null) {
      this.m_known = next;
      return changed;
    }
    this.m_known = known === 'not-line-per-row' ? known : 'written';
    const text = csvTextFromGrid(document.text(), next.grid.rows, next.grid.headers, next.hasHeaderRow, next.delimiter, cache);
    if (text === null) return false;
    document.replaceAll(text);
    return true;
  }

  // Rows are never changed in place, so a row's written line stays true for its delimiter.
  private linesFor(delimiter: string): RowLineCache {
    if (this.m_lines === null || this.m_lines.delimiter !== delimiter) this.m_lines = { delimiter, cache: new WeakMap() };
    return this.m_lines.cache;
  }
}
