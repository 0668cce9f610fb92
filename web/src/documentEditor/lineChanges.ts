// The changes that turn an editor's text into another one line by line, as few as a line diff finds:
// a text replaced from outside (the file changed on disk) changes only the lines that differ, so the
// caret and the scroll place stay with the words around them. Past a bound of differing lines the
// changed middle is replaced whole.

import { EditorState, Text, type ChangeSpec } from '@codemirror/state';

/** At most this many lines inserted or removed are matched line by line. */
const MOST_EDITS = 500;

/** A run of lines `[aFrom, aTo)` of the old text replaced by `[bFrom, bTo)` of the new. */
interface Hunk {
  aFrom: number;
  aTo: number;
  bFrom: number;
  bTo: number;
}

/**
 * The shortest edit script between two lists of line numbers (equal numbers, equal lines), as hunks
 * in order; null when it needs more than `mostEdits` insertions and removals.
 */
function lineHunks(a: readonly number[], b: readonly number[], mostEdits: number): Hunk[] | null {
  const n = a.length;
  const m = b.length;
  const offset = mostEdits + 1;
  const reach = new Int32Array(2 * mostEdits + 3);
  const trace: Int32Array[] = [];
  for (let d = 0; d <= mostEdits; d += 1) {
    trace.push(reach.slice());
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && reach[offset + k - 1]! < reach[offset + k + 1]!) ? reach[offset + k + 1]! : reach[offset + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x += 1;
        y += 1;
      }
      reach[offset + k] = x;
      if (x >= n && y >= m) return hunksFromTrace(trace, n, m, offset);
    }
  }
  return null;
}

function hunksFromTrace(trace: readonly Int32Array[], n: number, m: number, offset: number): Hunk[] {
  const hunks: Hunk[] = [];
  let x = n;
  let y = m;
  for (let d = trace.length - 1; d > 0; d -= 1) {
    const reach = trace[d]!;
    const k = x - y;
    const previousK = k === -d || (k !== d && reach[offset + k - 1]! < reach[offset + k + 1]!) ? k + 1 : k - 1;
    const previousX = reach[offset + previousK]!;
    const previousY = previousX - previousK;
    // Back along the matching lines, then one line inserted or removed.
    while (x > previousX && y > previousY) {
      x -= 1;
      y -= 1;
    }
    const last = hunks[hunks.length - 1];
    if (last !== undefined && last.aFrom === x && last.bFrom === y) {
      last.aFrom = previousX;
      last.bFrom = previousY;
    } else {
      hunks.push({ aFrom: previousX, aTo: x, bFrom: previousY, bTo: y });
    }
    x = previousX;
    y = previousY;
  }
  return hunks.reverse();
}

/** The changes from `state`'s text to `text`, in the document's own line ends; none when they are equal. */
export function lineChanges(state: EditorState, text: string): ChangeSpec[] {
  const doc = state.doc;
  const oldLines = linesOf(doc);
  const newLines = linesOf(state.toText(text));
  // The lines both begin and end with need no diff.
  let start = 0;
  while (start < oldLines.length && start < newLines.length && oldLines[start] === newLines[start]) start += 1;
  let end = 0;
  while (end < oldLines.length - start && end < newLines.length - start && oldLines[oldLines.length - 1 - end] === newLines[newLines.length - 1 - end]) end += 1;
  const numbers = new Map<string, number>();
  const number = (line: string) => {
    let known = numbers.get(line);
    if (known === undefined) numbers.set(line, (known = numbers.size));
    return known;
  };
  const a = oldLines.slice(start, oldLines.length - end).map(number);
  const b = newLines.slice(start, newLines.length - end).map(number);
  if (a.length === 0 && b.length === 0) return [];
  const hunks = lineHunks(a, b, MOST_EDITS) ?? [{ aFrom: 0, aTo: a.length, bFrom: 0, bTo: b.length }];
  return hunks.map((hunk) => changeOf(doc, newLines, { aFrom: hunk.aFrom + start, aTo: hunk.aTo + start, bFrom: hunk.bFrom + start, bTo: hunk.bTo + start }));
}

const linesOf = (text: Text): string[] => Array.from(text.iterLines());

/** The change of one hunk: lines replaced in place, or whole lines (with their line ends) inserted or removed. */
function changeOf(doc: Text, newLines: readonly string[], { aFrom, aTo, bFrom, bTo }: Hunk): ChangeSpec {
  const inserted = newLines.slice(bFrom, bTo);
  if (aFrom < aTo && bFrom < bTo) return { from: doc.line(aFrom + 1).from, to: doc.line(aTo).to, insert: Text.of(inserted) };
  if (aFrom === aTo) {
    // Lines inserted before old line `aFrom`, or after the last one.
    if (aFrom < doc.lines) return { from: doc.line(aFrom + 1).from, insert: Text.of([...inserted, '']) };
    return { from: doc.length, insert: Text.of(['', ...inserted]) };
  }
  // Lines removed, with the line end after them (or, at the end of the text, before them).
  if (aTo < doc.lines) return { from: doc.line(aFrom + 1).from, to: doc.line(aTo + 1).from };
  return { from: aFrom > 0 ? doc.line(aFrom).to : 0, to: doc.length };
}
