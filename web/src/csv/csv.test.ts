import { describe, expect, it } from 'vitest';
import { columnLetters, csvTextFromGrid, headerRowLikely, parseCsv, sniffDelimiter, splitHeaderRow, writeCsv } from './csvText';
import { deleteColumn, deleteRow, gridOf, insertColumn, moveColumn, parseCsvContent, setCell, withHeaderRow } from './csvGrid';
import { GridHistory, type HistoryClock } from './gridHistory';
import { dragTargetRow, dropLineTop, indexAfterMove, nextHeaderToRename, selectionAfterColumnDelete, selectionAfterColumnMove, selectionAfterRowDelete, selectionAfterRowMove, tabTarget } from './gridMoves';
import { createCsvViewStore, CSV_VIEW_STORAGE_KEY } from './csvViewStore';

describe('CSV text', () => {
  it.each([
    ['a,b\n1,2\n', ','],
    ['a;b\nx;1\n', ';'],
    ['a\tb\n1\t2', '\t'],
    ['a|b|c\n1|2|3', '|'],
    ['"x;y",b\n"1;2",3', ','],
    ['single', ','],
    ['', ','],
  ])('sniffs the delimiter of %j as %j', (text, delimiter) => {
    expect(sniffDelimiter(text)).toBe(delimiter);
  });

  it.each([
    ['a,b\r\n1,2\r\n', [['a', 'b'], ['1', '2']]],
    ['\n\na,b', [['a', 'b']]],
    ['"multi\nline","say ""hi"""\n', [['multi\nline', 'say "hi"']]],
    ['a,b\rc,d', [['a', 'b'], ['c', 'd']]],
    ['a,\n,b\n', [['a', ''], ['', 'b']]],
  ])('parses %j', (text, rows) => {
    expect(parseCsv(text, ',')).toEqual(rows);
  });

  it('quotes fields that hold the delimiter, a quote or a line break', () => {
    expect(writeCsv(['h;1', 'h2'], [['a"b', 'c\nd'], ['x', 'y']], ';')).toBe('"h;1";h2\n"a""b";"c\nd"\nx;y');
  });

  it('writes from its row cache the same text, and writes only the replaced rows again', () => {
    const cache = new WeakMap<readonly string[], string>();
    const grid = { headers: ['h', 'v'], rows: [['a', '1'], ['b;c', '2'], ['d', '"q"']] };
    const plain = writeCsv(grid.headers, grid.rows, ';');
    expect(writeCsv(grid.headers, grid.rows, ';', cache)).toBe(plain);
    expect(cache.get(grid.rows[1]!)).toBe('"b;c";2');
    const changed = setCell(grid, 0, 1, 'x;y');
    expect(changed.rows[1]).toBe(grid.rows[1]);
    expect(writeCsv(changed.headers, changed.rows, ';', cache)).toBe(writeCsv(changed.headers, changed.rows, ';'));
    expect(csvTextFromGrid('h;v\r\na;1\r\n', changed.rows, changed.headers, true, ';', cache)).toBe('h;v\r\na;"x;y"\r\n"b;c";2\r\nd;"""q"""\r\n');
  });

  it('names columns in bijective base 26', () => {
    expect(columnLetters(28).slice(24)).toEqual(['Y', 'Z', 'AA', 'AB']);
  });

  it.each([
    [[['name', 'age']], true],
    [[['1', '2.5']], false],
    [[['', ' ']], false],
    [[['1', 'x']], true],
  ])('takes %j as a header row: %s', (rows, likely) => {
    expect(headerRowLikely(rows)).toBe(likely);
  });

  it('switches the header row on and off without losing a row', () => {
    const off = splitHeaderRow(['name', 'age'], [['x', '1']], false);
    expect(off).toEqual({ headers: ['A', 'B'], rows: [['name', 'age'], ['x', '1']] });
    expect(splitHeaderRow(off.headers, off.rows, true)).toEqual({ headers: ['name', 'age'], rows: [['x', '1']] });
  });

  it.each([
    ['keeps LF and the final line break', 'a;b\nx;1\n', [['x', '2']], true, ';', 'a;b\nx;2\n'],
    ['keeps CR LF', 'a,b\r\nx,1', [['x', '2']], true, ',', 'a,b\r\nx,2'],
    ['writes no headers without a header row', '1,2\n', [['1', '3']], false, ',', '1,3\n'],
    ['writes nothing for an unchanged grid', 'a,b\nx,1\n', [['x', '1']], true, ',', null],
    ['writes nothing for an empty file left empty', '', [['']], false, ',', null],
    ['writes a typed first cell of an empty file', '', [['hi']], false, ',', 'hi'],
  ])('csvTextFromGrid %s', (_name, content, rows, header, delimiter, text) => {
    const headers = header ? ['a', 'b'] : ['A', 'B'];
    expect(csvTextFromGrid(content, rows, headers, header, delimiter)).toBe(text);
  });
});

describe('the CSV grid model', () => {
  it('opens a semicolon file with its header row and writes an edit back the same way', () => {
    const parsed = parseCsvContent('a;b\nx;1\n', null);
    expect(parsed).toMatchObject({ delimiter: ';', hasHeaderRow: true, headers: ['a', 'b'], rows: [['x', '1']] });
    const edited = setCell(gridOf(parsed), 0, 1, '42');
    expect(csvTextFromGrid('a;b\nx;1\n', edited.rows, edited.headers, true, ';')).toBe('a;b\nx;42\n');
  });

  it('gives letters for an all-number first row, pads ragged rows, and follows a remembered flag', () => {
    expect(parseCsvContent('1,2\n3,4,5\n', null)).toMatchObject({ hasHeaderRow: false, headers: ['A', 'B', 'C'], rows: [['1', '2', ''], ['3', '4', '5']] });
    expect(parseCsvContent('name,age\n', false)).toMatchObject({ hasHeaderRow: false, headers: ['A', 'B'], rows: [['name', 'age']] });
  });

  it('shows an empty file as one empty cell under A', () => {
    expect(gridOf(parseCsvContent(' \n', null))).toEqual({ headers: ['A'], rows: [['']] });
  });

  it('inserts, moves and deletes columns but never the only row or column', () => {
    const grid = { headers: ['x', 'y'], rows: [['1', '2']] };
    expect(insertColumn(grid, 1)).toEqual({ headers: ['x', 'B', 'y'], rows: [['1', '', '2']] });
    expect(moveColumn(grid, 0, 1)).toEqual({ headers: ['y', 'x'], rows: [['2', '1']] });
    expect(deleteRow(grid, 0)).toBe(grid);
    const single = { headers: ['x'], rows: [['1'], ['2']] };
    expect(deleteColumn(single, 0)).toBe(single);
    expect(withHeaderRow(single, false)).toEqual({ headers: ['A'], rows: [['x'], ['1'], ['2']] });
  });
});

describe('undo bursts', () => {
  function fakeClock() {
    let now = 0;
    const timers: { at: number; run: () => void; id: number }[] = [];
    let next = 0;
    const clock: HistoryClock = {
      setTimeout: (run, ms) => (timers.push({ at: now + ms, run, id: ++next }), next),
      clearTimeout: (id) => void timers.splice(timers.findIndex((timer) => timer.id === id) >>> 0, timers.some((timer) => timer.id === id) ? 1 : 0),
    };
    const advance = (ms: number) => {
      now += ms;
      for (const timer of [...timers].filter((item) => item.at <= now)) {
        timers.splice(timers.indexOf(timer), 1);
        timer.run();
      }
    };
    return { clock, advance };
  }

  it('undoes five quick keystrokes in one step and a later one separately', () => {
    const { clock, advance } = fakeClock();
    const history = new GridHistory<string>(clock);
    let grid = '';
    for (const char of 'hello') {
      history.change(grid);
      grid += char;
      advance(100);
    }
    advance(400);
    history.change(grid);
    grid += '!';
    expect(history.canUndo).toBe(true);
    grid = history.undo(grid)!;
    expect(grid).toBe('hello');
    grid = history.undo(grid)!;
    expect(grid).toBe('');
    expect(history.undo(grid)).toBeNull();
    expect(history.canRedo).toBe(true);
    grid = history.redo(grid)!;
    expect(grid).toBe('hello');
  });

  it('empties the redo list with a new burst and keeps at most 100 steps', () => {
    const { clock, advance } = fakeClock();
    const history = new GridHistory<number>(clock);
    for (let step = 0; step < 120; step += 1) {
      history.change(step);
      advance(301);
    }
    let grid = 120;
    let undone = 0;
    for (let next = history.undo(grid); next !== null; next = history.undo(grid)) {
      grid = next;
      undone += 1;
    }
    expect(undone).toBe(100);
    expect(grid).toBe(20);
    history.change(grid);
    advance(301);
    expect(history.canRedo).toBe(false);
  });
});

describe('csvViewStore', () => {
  it('keeps the header choice across a rename and a new store', () => {
    const data = new Map<string, string>();
    const storage = { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value) };
    const store = createCsvViewStore(storage, () => 5);
    store.getState().setHeaderRow('/w/a.csv', true);
    store.getState().syncPathChange('/w/a.csv', '/w/b.csv');
    expect(data.has(CSV_VIEW_STORAGE_KEY)).toBe(true);
    const reopened = createCsvViewStore(storage);
    expect(reopened.getState().getHeaderRow('/w/b.csv')).toBe(true);
    expect(reopened.getState().getHeaderRow('/w/a.csv')).toBeNull();
  });
});

describe('moving rows, columns and the selection', () => {
  it.each([
    // start, pointer travel in px, rows, landing row
    [2, 0, 10, 2],
    [2, 15, 10, 2],
    [2, 16, 10, 3],
    [2, -50, 10, 0],
    [2, 64, 10, 4],
    [2, -1000, 10, 0],
    [8, 1000, 10, 9],
  ])('a row dragged from %i by %i px among %i rows lands on %i', (start, delta, rows, target) => {
    expect(dragTargetRow(start, delta, rows)).toBe(target);
  });

  it('draws the drop line below the target when moving down and above it when moving up', () => {
    expect(dropLineTop(1, 3)).toBe(4 * 32);
    expect(dropLineTop(3, 1)).toBe(1 * 32);
  });

  it.each([
    // index, from, to, index after the move
    [1, 1, 4, 4],
    [2, 1, 4, 1],
    [4, 1, 4, 3],
    [5, 1, 4, 5],
    [0, 1, 4, 0],
    [4, 4, 1, 1],
    [1, 4, 1, 2],
    [3, 4, 1, 4],
    [0, 4, 1, 0],
  ])('item %i after moving %i to %i is at %i', (index, from, to, after) => {
    expect(indexAfterMove(index, from, to)).toBe(after);
    expect(selectionAfterRowMove({ row: index, column: 7 }, from, to)).toEqual({ row: after, column: 7 });
    expect(selectionAfterColumnMove({ row: 7, column: index }, from, to)).toEqual({ row: 7, column: after });
  });

  it.each([
    ['on the deleted one', 3, null],
    ['above it', 1, 1],
    ['below it', 5, 4],
  ] as const)('a selection %s after deleting row or column 3', (_name, index, after) => {
    expect(selectionAfterRowDelete({ row: index, column: 0 }, 3)).toEqual(after === null ? null : { row: after, column: 0 });
    expect(selectionAfterColumnDelete({ row: 0, column: index }, 3)).toEqual(after === null ? null : { row: 0, column: after });
    expect(selectionAfterRowDelete(null, 3)).toBeNull();
  });

  it.each([
    [{ row: 0, column: 0 }, false, { row: 0, column: 1 }],
    [{ row: 0, column: 2 }, false, { row: 1, column: 0 }],
    [{ row: 1, column: 2 }, false, { row: 1, column: 2 }],
    [{ row: 1, column: 0 }, true, { row: 0, column: 2 }],
    [{ row: 0, column: 0 }, true, { row: 0, column: 0 }],
  ])('Tab from %j (back %s) in a 2×3 grid goes to %j', (cell, back, target) => {
    expect(tabTarget(cell, back, 2, 3)).toEqual(target);
  });

  it.each([
    [0, false, 1],
    [2, false, null],
    [2, true, 1],
    [0, true, null],
  ])('Tab while renaming header %i (back %s) of three goes on renaming %s', (column, back, next) => {
    expect(nextHeaderToRename(column, back, 3)).toBe(next);
  });
});
