// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { cellMapOf, drawInline, isSafeLinkTarget, parseInline } from './cellInline';
import { deleteAt, escapeCellText, pastedCellText, renderedPosition, replaceRendered, sourcePosition, toggleMarks, cellsAsTsv } from './cellEdits';
import { alignmentOf, cellRange, parseTableLines, splitRow, tableKeys } from './tableData';
import { applyOperation, gridOf, minimalChange, sortRows, tableSkeleton, writeTable, type TableOperation } from './tableOperations';

const table = (text: string, from = 0) => parseTableLines(text.split('\n'), from);

describe('table parse', () => {
  it.each([
    ['| a | b |', ['a', 'b']],
    ['a | b', ['a', 'b']],
    ['| a \\| b | c |', ['a \\| b', 'c']],
    ['|  | x |', ['', 'x']],
  ])('splits %s', (line, cells) => {
    expect(splitRow(line).map((cell) => cell.text)).toEqual(cells);
  });

  it.each([
    [':---:', 'center'],
    ['---:', 'right'],
    [':---', 'left'],
    ['---', 'left'],
  ])('reads the alignment of %s', (cell, align) => expect(alignmentOf(cell)).toBe(align));

  it('pads rows to the widest, fills missing alignments and records cell ranges', () => {
    const text = '| Name | Qty |\n|:---|---:|\n| apple | 3 | extra |\n| pear |';
    const data = table(text, 10);
    expect(data.headers).toEqual(['Name', 'Qty', '']);
    expect(data.alignments).toEqual(['left', 'right', 'left']);
    expect(data.rows).toEqual([['apple', '3', 'extra'], ['pear', '', '']]);
    const apple = cellRange(data, 0, 0);
    expect(text.slice(apple.from - 10, apple.to - 10)).toBe('apple');
    expect(data.rowOffsets[1]![1]).toEqual({ from: 0, to: 0 });
    expect(data.rowSlots[1]![1]).toBe(-1);
    expect(data.to).toBe(10 + text.length);
  });

  it('keys tables by column count, same-header count and headers joined by NUL', () => {
    const keys = tableKeys([{ headers: ['a', 'b'] }, { headers: ['c'] }, { headers: ['a', 'b'] }]);
    expect(keys).toEqual(['2|0|a\u0000b', '1|0|c', '2|1|a\u0000b']);
  });
});

describe('table operations', () => {
  const grid = gridOf(table('| h1 | h2 |\n|---|:---:|\n| a | b |\n| c | d |'));
  const cases: [string, number, number, TableOperation, string | null][] = [
    ['row below', 1, 0, { type: 'insert-row', where: 'below' }, '| h1 | h2 |\n|---|:---:|\n| a | b |\n|  |  |\n| c | d |'],
    ['row above the header goes below it', 0, 0, { type: 'insert-row', where: 'above' }, '| h1 | h2 |\n|---|:---:|\n|  |  |\n| a | b |\n| c | d |'],
    ['column left', 1, 1, { type: 'insert-column', where: 'left' }, '| h1 |  | h2 |\n|---|---|:---:|\n| a |  | b |\n| c |  | d |'],
    ['delete row', 2, 0, { type: 'delete-row' }, '| h1 | h2 |\n|---|:---:|\n| a | b |'],
    ['delete row refused on the header', 0, 0, { type: 'delete-row' }, null],
    ['align right', 1, 0, { type: 'set-alignment', align: 'right' }, '| h1 | h2 |\n|---:|:---:|\n| a | b |\n| c | d |'],
    ['sort descending', 1, 0, { type: 'sort', dir: 'desc' }, '| h1 | h2 |\n|---|:---:|\n| c | d |\n| a | b |'],
  ];
  it.each(cases)('%s', (_name, row, col, op, expected) => {
    const outcome = applyOperation(grid, row, col, op);
    expect(outcome === null ? null : writeTable(outcome.grid)).toBe(expected);
  });

  it('refuses to delete the only column', () => {
    expect(applyOperation(gridOf(table('| a |\n|---|\n| b |')), 1, 0, { type: 'delete-column' })).toBeNull();
  });

  it.each([
    ['asc', ['1,5', '9', '10', '']],
    ['desc', ['10', '9', '1,5', '']],
  ] as const)('sorts numbers with a decimal comma %s, empty cells last', (dir, order) => {
    const rows = [['10'], ['9'], [''], ['1,5']];
    expect(sortRows(rows, 0, dir).map((row) => row[0])).toEqual(order);
  });

  it('sorts text by locale with numeric collation and keeps equal keys in order', () => {
    const rows = [['b 10', '1'], ['b 2', '2'], ['a', '3'], ['b 2', '4']];
    expect(sortRows(rows, 0, 'asc').map((row) => row[1])).toEqual(['3', '2', '4', '1']);
    expect(sortRows(rows, 0, 'desc').map((row) => row[1])).toEqual(['1', '2', '4', '3']);
  });

  it('replaces only the differing middle as one change', () => {
    const before = '| a | b |\n|---|---|\n| x | y |';
    const after = '| a | b |\n|---|---|\n| x | y |\n|  |  |';
    expect(minimalChange(before, after, 100)).toEqual({ from: 100 + before.length, to: 100 + before.length, insert: '\n|  |  |' });
    expect(minimalChange(before, before)).toBeNull();
  });

  it('writes a skeleton clamped to 1 to 8 rows and columns', () => {
    expect(tableSkeleton(2, 2)).toBe('|   |   |\n| --- | --- |\n|   |   |');
    expect(tableSkeleton(0, 12).split('\n')).toHaveLength(2);
    expect(tableSkeleton(20, 1).split('\n')).toHaveLength(9);
  });
});

describe('cell text', () => {
  it.each([
    ['a|b', 'a\\|b'],
    ['line\nbreak', 'line break'],
  ])('escapes typed %j', (typed, written) => expect(escapeCellText(typed)).toBe(written));

  it.each([
    ['a\n\nb', 'a, b'],
    ['  a  \n b|c \n', 'a, b\\|c'],
    ['one line', 'one line'],
  ])('joins pasted %j', (pasted, written) => expect(pastedCellText(pasted)).toBe(written));

  it('maps rendered positions over hidden marks and escapes', () => {
    const map = cellMapOf('**bold** a\\|b', true);
    expect(map.rendered).toBe('bold a|b');
    expect(sourcePosition(map, 0)).toBe(0);
    expect(sourcePosition(map, 4)).toBe(6);
    expect(sourcePosition(map, map.rendered.length)).toBe(map.source.length);
    expect(renderedPosition(map, 6)).toBe(4);
    // Deleting the shown "|" takes its backslash with it.
    expect(deleteAt(map, 7, 'backward')).toEqual({ from: 10, to: 12, insert: '' });
    expect(deleteAt(map, 0, 'backward')).toBeNull();
    expect(deleteAt(map, 5, 'word-backward')).toEqual({ from: 2, to: 9, insert: '' });
    expect(replaceRendered(map, 1, 3, 'X')).toEqual({ from: 3, to: 5, insert: 'X' });
  });

  it('keeps the task box out of the rendered text', () => {
    const map = cellMapOf('[x] done', true);
    expect(map.box).toEqual({ checked: true });
    expect(map.rendered).toBe('done');
    expect(sourcePosition(map, 0)).toBe(4);
    expect(cellMapOf('[x] done', false).box).toBeNull();
  });

  it.each([
    ['word', 0, 4, '**', '**word**'],
    ['**word**', 2, 6, '**', 'word'],
    ['**word**', 0, 8, '**', 'word'],
    ['a `b` c', 3, 4, '`', 'a b c'],
  ])('toggles marks in %j', (source, from, to, mark, expected) => expect(toggleMarks(source, from, to, mark).text).toBe(expected));

  it('copies cells as tab-separated text', () => {
    expect(cellsAsTsv([['a', 'b\tc'], ['d', '']])).toBe('a\tb c\nd\t');
  });
});

describe('inline Markdown in cells', () => {
  const html = (text: string) => {
    const host = document.createElement('div');
    drawInline(host, parseInline(text));
    return host.innerHTML;
  };

  it.each([
    ['**b** _i_ ~~s~~ `c`', '<span class="cm-md-bold">b</span> <span class="cm-md-italic">i</span> <span class="cm-md-strike">s</span> <code class="cm-md-code">c</code>'],
    ['***bi***', '<span class="cm-md-bold cm-md-italic">bi</span>'],
    ['a * b *', 'a * b *'],
    ['\\*x\\*', '*x*'],
    ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
  ])('draws %j', (text, expected) => expect(html(text)).toBe(expected));

  it.each([
    ['https://example.org/a', true],
    ['mailto:a@b.c', true],
    ['notes/file.md', true],
    ['./a:b', true],
    ['javascript:alert(1)', false],
    ['JavaScript:alert(1)', false],
    ['data:text/html,x', false],
    ['vbscript:x', false],
    ['ftp:x/y', false],
  ])('link target %j is safe: %s', (target, safe) => expect(isSafeLinkTarget(target)).toBe(safe));

  it('renders an unsafe link as text without a target', () => {
    expect(html('[go](javascript:alert(1))')).toBe('<a class="cm-md-link">go</a>');
    expect(html('[go](https://x.org)')).toBe('<a class="cm-md-link" href="https://x.org" data-link-target="https://x.org">go</a>');
  });
});
