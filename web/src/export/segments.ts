// The export pre-pass cuts a document's lines into segments: a leading front matter block, fences,
// runs of calculation lines and plain text. Each kind is written out differently.

export type Segment =
  | { readonly kind: 'raw'; readonly lines: readonly string[] }
  | { readonly kind: 'text'; readonly lines: readonly string[] }
  | { readonly kind: 'fence'; readonly lines: readonly string[]; readonly info: string; readonly body: string }
  /** `lineNumbers` are 1-based, as the calculation model gives them. */
  | { readonly kind: 'formulas'; readonly lines: readonly string[]; readonly lineNumbers: readonly number[] };

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const FENCE_CLOSE = /^ {0,3}(`+|~+)/;

/** The closing line of a front matter block that starts on line 0, or -1 when there is none. */
function frontmatterEnd(lines: readonly string[]): number {
  if (lines[0]?.replace(/\r$/, '') !== '---') return -1;
  for (let index = 1; index < lines.length; index += 1) if (lines[index]!.replace(/\r$/, '') === '---') return index;
  return -1;
}

/** The line that closes the fence opened on `start`, or -1 when the fence runs to the end. */
function closingLine(lines: readonly string[], start: number, marker: string): number {
  for (let index = start + 1; index < lines.length; index += 1) {
    const close = FENCE_CLOSE.exec(lines[index]!);
    if (close !== null && close[1]![0] === marker[0] && close[1]!.length >= marker.length) return index;
  }
  return -1;
}

/**
 * The segments of `lines`. `calculationLines` holds the 1-based numbers of every line the calculation
 * model lists; a run of consecutive ones is one formulas segment.
 */
export function cutSegments(lines: readonly string[], calculationLines: ReadonlySet<number>): Segment[] {
  const segments: Segment[] = [];
  let text: string[] = [];
  const flushText = () => {
    if (text.length > 0) segments.push({ kind: 'text', lines: text });
    text = [];
  };
  let index = 0;
  const matterEnd = frontmatterEnd(lines);
  if (matterEnd > 0) {
    segments.push({ kind: 'raw', lines: lines.slice(0, matterEnd + 1) });
    index = matterEnd + 1;
  }
  while (index < lines.length) {
    const line = lines[index]!;
    const open = FENCE_OPEN.exec(line);
    if (open !== null && !(open[1]![0] === '`' && open[2]!.includes('`'))) {
      flushText();
      const close = closingLine(lines, index, open[1]!);
      const end = close < 0 ? lines.length - 1 : close;
      const bodyLines = lines.slice(index + 1, close < 0 ? lines.length : close);
      segments.push({ kind: 'fence', lines: lines.slice(index, end + 1), info: open[2]!.trim(), body: bodyLines.join('\n') });
      index = end + 1;
      continue;
    }
    if (calculationLines.has(index + 1)) {
      flushText();
      const start = index;
      while (index < lines.length && calculationLines.has(index + 1)) index += 1;
      const numbers: number[] = [];
      for (let number = start + 1; number <= index; number += 1) numbers.push(number);
      segments.push({ kind: 'formulas', lines: lines.slice(start, index), lineNumbers: numbers });
      continue;
    }
    text.push(line);
    index += 1;
  }
  flushText();
  return segments;
}

