// The calculated cells of a document's pipe tables as the export shows them: a cell the editor shows
// with a result chip (one expression over `$` names) is written as that result, an error as the
// editor shows it. Every other cell keeps its text.

import { evaluateCellText, type CalculationScope } from '../calculations/api';

const DELIMITER_CELL = /^\s*:?-+:?\s*$/;

/** The offsets of the pipes of a row line that separate cells (not escaped, not inside a code span). */
function pipesOf(line: string): number[] {
  const pipes: number[] = [];
  let tick = 0;
  for (let index = 0; index < line.length; index += 1) {
    const char = line[index]!;
    if (char === '\\') {
      index += 1;
    } else if (char === '`') {
      let run = 1;
      while (line[index + run] === '`') run += 1;
      // A code span opens with a run of backticks and closes with a run of the same length.
      if (tick === 0) tick = run;
      else if (tick === run) tick = 0;
      index += run - 1;
    } else if (char === '|' && tick === 0) {
      pipes.push(index);
    }
  }
  return pipes;
}

/** The cells of one row line, as [start, end) offsets of their text between the pipes. */
function cellRanges(line: string): Array<[number, number]> {
  const pipes = pipesOf(line);
  const bounds = [-1, ...pipes, line.length];
  const ranges: Array<[number, number]> = [];
  for (let index = 0; index + 1 < bounds.length; index += 1) ranges.push([bounds[index]! + 1, bounds[index + 1]!]);
  // The outer pipes are optional: the text before the first and after the last is a cell only when not blank.
  if (ranges.length > 0 && pipes.length > 0 && line.slice(0, pipes[0]).trim() === '') ranges.shift();
  if (ranges.length > 0 && pipes.length > 0 && line.slice(pipes[pipes.length - 1]! + 1).trim() === '') ranges.pop();
  return ranges;
}

const hasPipe = (line: string) => pipesOf(line).length > 0;

function isDelimiterRow(line: string): boolean {
  if (!line.includes('-')) return false;
  const cells = cellRanges(line);
  return cells.length > 0 && cells.every(([from, to]) => DELIMITER_CELL.test(line.slice(from, to)));
}

/** `line` with each calculated cell replaced by the result the editor shows for it. */
function rowWithValues(line: string, scope: CalculationScope): string {
  let out = '';
  let at = 0;
  for (const [from, to] of cellRanges(line)) {
    const text = line.slice(from, to);
    const result = text.trim() === '' ? null : evaluateCellText(text, scope);
    if (result === null) continue;
    // The cell's own spacing around the new text.
    const start = from + (text.length - text.trimStart().length);
    const end = to - (text.length - text.trimEnd().length);
    out += `${line.slice(at, start)}${result.text.replace(/\|/g, '\\|')}`;
    at = end;
  }
  return out + line.slice(at);
}

// What a table's line may stand behind: the markers of the block quotes and the indentation of the
// list items it sits in. A table's first line may also carry the marker of the list item it opens.
const QUOTES_AND_INDENT = /^(?:[ \t]*>[ \t]?)*[ \t]*/;
const CONTAINERS = /^(?:[ \t]*(?:>|[-+*](?=[ \t])|\d{1,9}[.)](?=[ \t]))[ \t]?)*[ \t]*/;

/** The container prefix of `line` that `pattern` allows, and the rest. */
function split(line: string, pattern: RegExp): [string, string] {
  const prefix = pattern.exec(line)?.[0] ?? '';
  return [prefix, line.slice(prefix.length)];
}

/** `line` with its row (after `pattern`'s prefix) given its values. */
function withValues(line: string, pattern: RegExp, scope: CalculationScope): string {
  const [prefix, row] = split(line, pattern);
  return prefix + rowWithValues(row, scope);
}

/**
 * `lines` (plain text, no fences) with the calculated cells of their tables given their values. A
 * table is a row line with a pipe followed by a delimiter row, and the row lines after them up to a
 * blank line or a line without a pipe; inside block quotes and list items, as the editor shows them,
 * the rows are read behind their quote markers and indentation.
 */
export function tableCellsWithValues(lines: readonly string[], scope: CalculationScope): string[] {
  const out = [...lines];
  let index = 0;
  while (index + 1 < out.length) {
    const header = split(out[index]!, CONTAINERS)[1];
    const delimiter = split(out[index + 1]!, QUOTES_AND_INDENT)[1];
    if (!hasPipe(header) || !isDelimiterRow(delimiter)) {
      index += 1;
      continue;
    }
    out[index] = withValues(out[index]!, CONTAINERS, scope);
    index += 2;
    for (let row = split(out[index] ?? '', QUOTES_AND_INDENT)[1]; index < out.length && row.trim() !== '' && hasPipe(row); row = split(out[index] ?? '', QUOTES_AND_INDENT)[1]) {
      out[index] = withValues(out[index]!, QUOTES_AND_INDENT, scope);
      index += 1;
    }
  }
  return out;
}
