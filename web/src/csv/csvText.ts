// Reading and writing CSV text: the delimiter a file uses, its rows of cells, and the text of a grid
// written back in the file's own delimiter, line ends and final line break.

export const DELIMITERS = [',', ';', '\t', '|'] as const;
export type Delimiter = (typeof DELIMITERS)[number];

/** How often `delimiter` occurs outside double quotes in one line. */
function countOutsideQuotes(line: string, delimiter: string): number {
  let count = 0;
  let quoted = false;
  for (let index = 0; index < line.length; index += 1) {
    const char = line[index];
    if (char === '"') {
      if (quoted && line[index + 1] === '"') index += 1;
      else quoted = !quoted;
    } else if (char === delimiter && !quoted) count += 1;
  }
  return count;
}

export function sniffDelimiter(text: string): Delimiter {
  const lines = text.split(/\r\n|\r|\n/).slice(0, 10).filter((line) => line.trim() !== '');
  let best: Delimiter = ',';
  let bestScore = 0;
  for (const candidate of DELIMITERS) {
    if (lines.length === 0) break;
    const counts = lines.map((line) => countOutsideQuotes(line, candidate));
    const average = counts.reduce((sum, count) => sum + count, 0) / counts.length;
    const steady = counts.every((count) => count === counts[0]) && counts[0]! > 0;
    const score = steady ? average * 10 : average;
    if (score > bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  return best;
}

export function parseCsv(text: string, delimiter: string): string[][] {
  const source = text.replace(/\r\n?/g, '\n');
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;
  const endRow = () => {
    row.push(field);
    field = '';
    const leadingBlank = rows.length === 0 && row.length === 1 && row[0] === '';
    if (!leadingBlank) rows.push(row);
    row = [];
  };
  for (let index = 0; index < source.length; index += 1) {
    const char = source[index]!;
    if (quoted) {
      if (char === '"' && source[index + 1] === '"') {
        field += '"';
        index += 1;
      } else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === delimiter) {
      row.push(field);
      field = '';
    } else if (char === '\n') endRow();
    else field += char;
  }
  endRow();
  const last = rows[rows.length - 1];
  if (source.endsWith('\n') && last !== undefined && last.length === 1 && last[0] === '') rows.pop();
  return rows;
}

const quoteField = (field: string, delimiter: string) => (field.includes(delimiter) || /["\n\r]/.test(field) ? `"${field.replace(/"/g, '""')}"` : field);

/**
 * Written lines of rows that are never changed in place, by row, for one delimiter: a grid that
 * replaces only the rows it changes writes the others from here.
 */
export type RowLineCache = WeakMap<readonly string[], string>;

/** The written line of one row (a field with a line break makes it more than one line). */
export const writeCsvRow = (line: readonly string[], delimiter: string): string => line.map((field) => quoteField(field, delimiter)).join(delimiter);

/** The written line of `row`, from `cache` when it was written before. */
export function cachedCsvRow(row: readonly string[], delimiter: string, cache: RowLineCache): string {
  let text = cache.get(row);
  if (text === undefined) {
    text = writeCsvRow(row, delimiter);
    cache.set(row, text);
  }
  return text;
}

export function writeCsv(headers: readonly string[], rows: readonly (readonly string[])[], delimiter: string, cache?: RowLineCache): string {
  const write = (line: readonly string[]) => writeCsvRow(line, delimiter);
  const body = rows.map(cache === undefined ? write : (line) => cachedCsvRow(line, delimiter, cache));
  return (headers.length > 0 ? [write(headers), ...body] : body).join('\n');
}

/** The letters of column `index` (0-based): A … Z, AA, AB, … */
export function columnLetter(index: number): string {
  let letters = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) letters = String.fromCharCode(65 + ((n - 1) % 26)) + letters;
  return letters;
}

export const columnLetters = (count: number): string[] => Array.from({ length: count }, (_, index) => columnLetter(index));

const isNumber = (text: string) => text.trim() !== '' && Number.isFinite(Number(text.trim()));

/** Whether the first row reads as names: it has non-blank cells and not all of them are numbers. */
export function headerRowLikely(rows: readonly (readonly string[])[]): boolean {
  const cells = (rows[0] ?? []).filter((cell) => cell.trim() !== '');
  return cells.length > 0 && !cells.every(isNumber);
}

/**
 * The grid after the header choice changed: with a header row the first data row becomes the
 * headers; without one, column letters become the headers and the old headers go back into the rows.
 */
export function splitHeaderRow(headers: readonly string[], rows: readonly (readonly string[])[], hasHeaderRow: boolean): { headers: string[]; rows: string[][] } {
  if (hasHeaderRow) {
    if (rows.length === 0) return { headers: [...headers], rows: [] };
    return { headers: [...rows[0]!], rows: rows.slice(1).map((row) => [...row]) };
  }
  const width = Math.max(headers.length, rows[0]?.length ?? 0);
  return { headers: columnLetters(width), rows: [[...headers], ...rows.map((row) => [...row])] };
}

export const emptyGrid = (): { headers: string[]; rows: string[][] } => ({ headers: ['A'], rows: [['']] });
export const gridIsEmpty = (rows: readonly (readonly string[])[]): boolean => rows.every((row) => row.every((cell) => cell === ''));

/**
 * The file's new text for a grid, in the content's own line ends and final line break; null when
 * there is nothing to write or the text would not change.
 */
export function csvTextFromGrid(content: string, rows: readonly (readonly string[])[], headers: readonly string[], hasHeaderRow: boolean, delimiter: string, cache?: RowLineCache): string | null {
  if (headers.length === 0 && rows.length === 0) return null;
  if (content.trim() === '' && gridIsEmpty(rows) && (!hasHeaderRow || headers.every((header) => header === ''))) return null;
  const text = csvTextOfGrid(content, rows, headers, hasHeaderRow, delimiter, cache);
  return text === content ? null : text;
}

/** The text of a grid in the content's own line ends and final line break. */
export function csvTextOfGrid(content: string, rows: readonly (readonly string[])[], headers: readonly string[], hasHeaderRow: boolean, delimiter: string, cache?: RowLineCache): string {
  let text = writeCsv(hasHeaderRow ? headers : [], rows, delimiter, cache);
  const crlf = content.includes('\r\n');
  if (crlf) text = text.replace(/\n/g, '\r\n');
  if (content.endsWith('\n')) text += crlf ? '\r\n' : '\n';
  return text;
}
