import { Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { GridWriter, type CsvDocument } from './csvEdits';
import { deleteColumn, deleteRow, gridOf, insertRow, moveRow, parseCsvContent, renameHeader, setCell, type Grid } from './csvGrid';
import { csvTextFromGrid } from './csvText';

// A document as the editor holds a CSV file's text (lines split at the file's own line end only,
// and joined with it), counting the writes that replaced only lines.
function editorDocument(content: string): CsvDocument & { lineWrites: number; reads: number; doc: Text } {
  const lineBreak = content.includes('\r\n') ? '\r\n' : '\n';
  const target = {
    lineBreak,
    doc: Text.of(content.split(lineBreak)),
    lineWrites: 0,
    reads: 0,
    text: () => ((target.reads += 1), target.doc.sliceString(0, target.doc.length, lineBreak)),
    replaceAll: (text: string) => {
      target.doc = Text.of(text.split(lineBreak));
    },
    replaceLines: (from: number, to: number, text: string) => {
      if (from >= to || to > target.doc.lines) return false;
      target.doc = target.doc.replace(target.doc.line(from + 1).from, target.doc.line(to).to, Text.of(text.split('\n')));
      target.lineWrites += 1;
      return true;
    },
  };
  return target;
}

type Step = (grid: Grid, earlier: readonly Grid[]) => Grid;

interface Case {
  readonly name: string;
  readonly content: string;
  readonly header?: boolean;
  readonly steps: readonly Step[];
  /** How many of the steps wrote only the lines of their rows. */
  readonly lineWrites: number;
}

const cell = (row: number, column: number, text: string): Step => (grid) => setCell(grid, row, column, text);
const typing = (row: number, column: number, word: string): Step[] => [...word].map((_, at) => cell(row, column, word.slice(0, at + 1)));
const backTo = (step: number): Step => (_, earlier) => earlier[step]!;

const CASES: readonly Case[] = [
  {
    name: 'cells with the delimiter, quotes and spaces in a file of its own writing',
    content: 'name,note\na,"x, y"\nb,"say ""hi"""\nc,plain\n',
    steps: [...typing(0, 1, 'p, q'), cell(1, 1, 'he said "no"'), cell(2, 0, ' spaced '), cell(2, 1, 'a;b|c\td')],
    lineWrites: 7,
  },
  {
    name: 'a file not of the grid\'s writing (needless quotes, ragged rows) is written whole once',
    content: 'a,b,c\n"1",2\n3\n',
    steps: [cell(0, 0, 'k'), cell(1, 2, 'm'), cell(0, 1, 'n')],
    lineWrites: 2,
  },
  {
    name: 'a cell with a line break keeps the whole text written',
    content: 'a,b\n1,"two\nlines"\n3,4\n',
    steps: [cell(1, 0, 'x'), cell(0, 1, 'one line'), cell(1, 1, 'y'), cell(0, 0, 'p\nq'), cell(1, 0, 'z')],
    lineWrites: 0,
  },
  {
    name: 'Windows line ends and no final line break',
    content: 'a;b\r\n1;2\r\n3;4',
    steps: [...typing(1, 1, 'x;y'), cell(0, 0, '"q"')],
    lineWrites: 4,
  },
  {
    name: 'numbers without a header row',
    content: '1,2\n3,4\n',
    steps: [cell(0, 0, '10'), cell(1, 1, '40'), cell(0, 1, '')],
    lineWrites: 3,
  },
  {
    name: 'one column whose last cell is emptied and filled, without a final line break',
    content: 'x\ny\nz',
    header: false,
    steps: [cell(2, 0, ''), cell(2, 0, 'w'), cell(0, 0, ''), cell(1, 0, 'v')],
    lineWrites: 0,
  },
  {
    name: 'rows and columns changed between cell edits, and an undo to an earlier grid',
    content: 'id,name,amount\n1,one,10\n2,two,20\n3,three,30\n',
    steps: [
      cell(0, 1, 'uno'),
      (grid) => insertRow(grid, 1),
      ...typing(1, 1, 'new'),
      (grid) => moveRow(grid, 0, 3),
      cell(3, 2, '11'),
      (grid) => deleteColumn(grid, 0),
      cell(0, 0, 'dos'),
      (grid) => renameHeader(grid, 1, 'sum'),
      cell(2, 1, '33'),
      backTo(3),
      cell(0, 0, 'again'),
      (grid) => deleteRow(grid, 0),
      cell(0, 0, 'last'),
    ],
    // The rows' move is a change of rows only: their lines are rewritten.
    lineWrites: 10,
  },
  {
    name: 'a cell changed in an earlier grid than the one shown rewrites every row that differs from the shown one',
    content: 'a,b\n1,2\n3,4\n5,6\n',
    steps: [cell(0, 0, 'x'), cell(2, 1, 'y'), (_, earlier) => setCell(earlier[1]!, 1, 0, 'z')],
    lineWrites: 3,
  },
  {
    name: 'the same text typed again changes nothing',
    content: 'a,b\n1,2\n',
    steps: [cell(0, 0, '1'), cell(0, 0, '5'), cell(0, 0, '5')],
    lineWrites: 1,
  },
];

describe('writing grid edits into the document', () => {
  // Each case also with the text looked at when the grid was shown, before the first edit.
  const runs = [...CASES.map((item) => ({ ...item, prepared: false })), ...CASES.map((item) => ({ ...item, name: `${item.name}, prepared when shown`, prepared: true }))];
  it.each(runs)('$name: the text after every edit is the file text the grid writes whole', ({ content, header, steps, lineWrites, prepared }) => {
    const parsed = parseCsvContent(content, header ?? null);
    const start = { grid: gridOf(parsed), hasHeaderRow: parsed.hasHeaderRow, delimiter: parsed.delimiter };
    const incremental = editorDocument(content);
    const whole = editorDocument(content);
    const writer = new GridWriter(() => incremental);
    if (prepared) writer.prepare(start);
    const grids: Grid[] = [start.grid];
    let before = start;
    for (const step of steps) {
      const next = { ...before, grid: step(before.grid, grids) };
      grids.push(next.grid);
      const wrote = writer.write(before, next);
      const text = csvTextFromGrid(whole.text(), next.grid.rows, next.grid.headers, next.hasHeaderRow, next.delimiter);
      if (text !== null) whole.replaceAll(text);
      expect(wrote).toBe(text !== null);
      expect(incremental.text()).toBe(whole.text());
      before = next;
    }
    expect(incremental.lineWrites).toBe(lineWrites);
  });

  it('a grid prepared when shown reads the text no more at its first edit of a cell', () => {
    const target = editorDocument('a,b\n1,2\n3,4\n');
    const writer = new GridWriter(() => target);
    const parsed = parseCsvContent(target.text(), null);
    const shown = { grid: gridOf(parsed), hasHeaderRow: true, delimiter: ',' };
    writer.prepare(shown);
    const reads = target.reads;
    writer.write(shown, { ...shown, grid: setCell(shown.grid, 1, 1, '5') });
    expect(target.reads).toBe(reads);
    expect(target.lineWrites).toBe(1);
    expect(target.text()).toBe('a,b\n1,2\n3,5\n');
  });

  it('writes the whole text again after the text changed outside the grid', () => {
    const target = editorDocument('a,b\n1,2\n3,4\n');
    const writer = new GridWriter(() => target);
    const parsed = parseCsvContent(target.text(), null);
    const first = { grid: gridOf(parsed), hasHeaderRow: true, delimiter: ',' };
    const second = { ...first, grid: setCell(first.grid, 0, 0, 'x') };
    writer.write(first, second);
    expect(target.text()).toBe('a,b\nx,2\n3,4\n');
    // Another program adds a row above: the grid is read again from the new text.
    target.replaceAll('a,b\n0,0\nx,2\n3,4\n');
    writer.textReplaced();
    const reread = parseCsvContent(target.text(), true);
    const shown = { grid: gridOf(reread), hasHeaderRow: true, delimiter: ',' };
    writer.write(shown, { ...shown, grid: setCell(shown.grid, 2, 1, '5') });
    expect(target.text()).toBe('a,b\n0,0\nx,2\n3,5\n');
  });
});

describe('the file keeps its line ends and delimiter', () => {
  // Each case: the file, one change, the file's text after it, and whether only its row's line was written.
  const cases: readonly { name: string; content: string; step: Step; text: string; lineWrite: boolean }[] = [
    { name: 'CR LF, a cell', content: 'a;b\r\n1;2\r\n3;4\r\n', step: cell(0, 1, 'x'), text: 'a;b\r\n1;x\r\n3;4\r\n', lineWrite: true },
    { name: 'CR LF, a row added', content: 'a;b\r\n1;2\r\n', step: (grid) => insertRow(grid, 1), text: 'a;b\r\n1;2\r\n;\r\n', lineWrite: false },
    { name: 'CR LF without a final line break, a row deleted', content: 'a,b\r\n1,2\r\n3,4', step: (grid) => deleteRow(grid, 0), text: 'a,b\r\n3,4', lineWrite: false },
    { name: 'CR LF, a header renamed', content: 'a\tb\r\n1\t2\r\n', step: (grid) => renameHeader(grid, 0, 'z'), text: 'z\tb\r\n1\t2\r\n', lineWrite: false },
    { name: 'CR LF, a cell given a line break', content: 'a|b\r\n1|2\r\n', step: cell(0, 0, 'p\nq'), text: 'a|b\r\n"p\r\nq"|2\r\n', lineWrite: false },
    { name: 'LF, tabs, a cell', content: 'a\tb\n1\t2\n', step: cell(0, 0, 'y'), text: 'a\tb\ny\t2\n', lineWrite: true },
    { name: 'LF, a column deleted', content: 'a;b\n1;2\n', step: (grid) => deleteColumn(grid, 1), text: 'a\n1\n', lineWrite: false },
  ];
  it.each(cases)('$name', ({ content, step, text, lineWrite }) => {
    const parsed = parseCsvContent(content, null);
    const start = { grid: gridOf(parsed), hasHeaderRow: parsed.hasHeaderRow, delimiter: parsed.delimiter };
    const target = editorDocument(content);
    new GridWriter(() => target).write(start, { ...start, grid: step(start.grid, [start.grid]) });
    expect(target.text()).toBe(text);
    expect(target.lineWrites).toBe(lineWrite ? 1 : 0);
  });
});

describe('keystrokes written later', () => {
  // A wait ended by hand: the test says when the frame has been drawn or the typing paused.
  function manualScheduler() {
    const waiting: (() => void)[] = [];
    const schedule = (run: () => void) => {
      waiting.push(run);
      return () => void waiting.splice(waiting.indexOf(run), 1);
    };
    return { schedule, waiting, drawFrame: () => waiting.splice(0).forEach((run) => run()) };
  }

  function start(content: string) {
    const target = editorDocument(content);
    const frames = manualScheduler();
    const written: boolean[] = [];
    const writer = new GridWriter(() => target, (next) => written.push(next.hasHeaderRow));
    const parsed = parseCsvContent(content, null);
    return { target, frames, written, writer, shown: { grid: gridOf(parsed), hasHeaderRow: parsed.hasHeaderRow, delimiter: parsed.delimiter } };
  }

  /** Each keystroke of `word` in the cell, from the sheet `from`: the sheets before and after each. */
  function keystrokes(from: ReturnType<typeof start>['shown'], row: number, column: number, word: string) {
    const steps: { before: typeof from; next: typeof from }[] = [];
    let before = from;
    for (let at = 1; at <= word.length; at += 1) {
      const next = { ...before, grid: setCell(before.grid, row, column, word.slice(0, at)) };
      steps.push({ before, next });
      before = next;
    }
    return steps;
  }

  const CONTENT = 'name,note\na,"x, y"\nb,plain\n';

  it.each([
    { name: 'the end of the wait writes the word at once, as the line of its row', end: 'frame', text: 'name,note\na,"x, y"\nb,"q, r"\n', lineWrites: 1 },
    { name: 'a flush writes it before the frame', end: 'flush', text: 'name,note\na,"x, y"\nb,"q, r"\n', lineWrites: 1 },
    { name: 'a change written now writes the waiting word first', end: 'write', text: 'name,note\na,"x, y"\nb,"q, r"\n,\n', lineWrites: 1 },
    { name: 'a text changed outside the grid drops the waiting word', end: 'replaced', text: 'other\n', lineWrites: 0 },
  ] as const)('$name', ({ end, text, lineWrites }) => {
    const { target, frames, written, writer, shown } = start(CONTENT);
    const steps = keystrokes(shown, 1, 1, 'q, r');
    for (const { before, next } of steps) writer.writeLater(() => before, () => next, frames.schedule);
    expect(target.text()).toBe(CONTENT);
    expect(frames.waiting).toHaveLength(1);
    const last = steps[steps.length - 1]!.next;
    if (end === 'frame') frames.drawFrame();
    if (end === 'flush') writer.flush();
    if (end === 'write') writer.write(last, { ...last, grid: insertRow(last.grid, 2) });
    if (end === 'replaced') {
      target.replaceAll('other\n');
      writer.textReplaced();
    }
    expect(frames.waiting).toHaveLength(0);
    expect(target.text()).toBe(text);
    expect(target.lineWrites).toBe(lineWrites);
    expect(written).toHaveLength(end === 'replaced' ? 0 : end === 'write' ? 2 : 1);
    // Nothing is left to write.
    frames.drawFrame();
    writer.flush();
    expect(target.text()).toBe(text);
  });

  it('keystrokes in two rows in one wait rewrite the lines between them', () => {
    const { target, frames, writer, shown } = start('a,b\n1,2\n3,4\n5,6\n');
    const first = keystrokes(shown, 0, 0, 'x');
    const second = keystrokes(first[0]!.next, 2, 1, 'y');
    for (const { before, next } of [...first, ...second]) writer.writeLater(() => before, () => next, frames.schedule);
    frames.drawFrame();
    expect(target.text()).toBe('a,b\nx,2\n3,4\n5,y\n');
    expect(target.lineWrites).toBe(1);
  });
});
