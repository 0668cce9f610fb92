import { describe, expect, it, vi } from 'vitest';
import { cutSegments } from './segments';
import { codeSpan, formulasHtml, formulasTable } from './formulas';
import { codeSpanRanges, embedLinePictures, splitAltWidth, type ExportImage, type PictureReader } from './pictures';
import { prePass, type PrePassHelpers } from './prePass';
import { rasterSize, svgSize } from './rasterSize';
import { withoutFrontmatter } from './frontmatterCut';
import { exportTitle } from './exportDocument';
import type { CalculationLine } from '../calculations/api';

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 9]);
const GIF = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61]);

/** A reader over an in-memory folder "/w"; every picture is looked for beside the document only. */
function reader(files: Record<string, Uint8Array>): PictureReader & { reads: string[] } {
  const reads: string[] = [];
  return {
    reads,
    candidates: (url) => [`/w/${url}`],
    readFile: async (path) => {
      reads.push(path);
      const bytes = files[path];
      if (bytes === undefined) throw new Error('No such file');
      return bytes;
    },
  };
}

const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');

describe('export segments', () => {
  it.each<[string, string, number[], string[]]>([
    ['front matter is raw text', '---\ntitle: A\n---\nBody', [], ['raw:3', 'text:1']],
    ['an unclosed front matter is text', '---\ntitle: A', [], ['text:2']],
    ['a fence runs to its closing line', 'a\n```mermaid\npie\n```\nb', [], ['text:1', 'fence:3:mermaid', 'text:1']],
    ['a longer closing run closes, a shorter one does not', '````js\n```\nx\n`````\nz', [], ['fence:4:js', 'text:1']],
    ['a tilde fence is closed by tildes only', '~~~\n```\n~~~', [], ['fence:3:']],
    ['an unclosed fence runs to the end', 'a\n```\ncode\nmore', [], ['text:1', 'fence:3:']],
    ['a fence indented four spaces is text', '    ```\nx', [], ['text:2']],
    ['consecutive calculation lines are one segment', 'intro\n$a = 1\n$b = 2\n$c = a / 0\nend', [2, 3, 4], ['text:1', 'formulas:3', 'text:1']],
    ['a gap splits formula runs', '$a = 1\nprose\n$b = 2', [1, 3], ['formulas:1', 'text:1', 'formulas:1']],
    ['calculation lines inside a fence stay code', '```\n$a = 1\n```', [2], ['fence:3:']],
  ])('%s', (_, text, calculationLines, expected) => {
    const segments = cutSegments(text.split('\n'), new Set(calculationLines));
    expect(segments.map((segment) => (segment.kind === 'fence' ? `fence:${segment.lines.length}:${segment.info}` : `${segment.kind}:${segment.lines.length}`))).toEqual(expected);
  });

  it('gives a fence its body without the fence lines', () => {
    const [fence] = cutSegments(['```mermaid', 'pie', '  "A": 1', '```'], new Set());
    expect(fence).toMatchObject({ kind: 'fence', info: 'mermaid', body: 'pie\n  "A": 1' });
  });
});

describe('formula blocks', () => {
  const lines: CalculationLine[] = [
    { line: 1, source: '$a = 4 < 5 & "x"', comment: 'the <b>base</b>', result: { text: 'true', isError: false } },
    { line: 2, source: '$b = a / 0', comment: null, result: { text: '#div/0', isError: true } },
    { line: 3, source: '$c =', comment: null, result: null },
  ];

  it('writes HTML with every text escaped and the error class on failed lines', () => {
    expect(formulasHtml(lines)).toEqual([
      '<div class="formulas">',
      '<div class="formula"><code>$a = 4 &lt; 5 &amp; &quot;x&quot; <span class="formula-comment">the &lt;b&gt;base&lt;/b&gt;</span></code><span class="formula-result">true</span></div>',
      '<div class="formula"><code>$b = a / 0</code><span class="formula-result formula-result-error">#div/0</span></div>',
      '<div class="formula"><code>$c =</code></div>',
      '</div>',
    ]);
  });

  it('writes PDF as a Formula and Result table with the label of an error', () => {
    expect(formulasTable(lines)).toEqual(['| Formula | Result |', '| --- | --- |', '| `$a = 4 < 5 & "x" the <b>base</b>` | true |', '| `$b = a / 0` | #div/0 |', '| `$c =` |  |']);
  });

  it.each([
    ['plain', '`plain`'],
    ['a `tick` inside', '``a `tick` inside``'],
    ['`starts', '`` `starts ``'],
    ['ends``', '``` ends`` ```'],
  ])('fences the code span of %j', (text, expected) => {
    expect(codeSpan(text)).toBe(expected);
  });

  it('escapes a pipe in both cells', () => {
    expect(formulasTable([{ line: 1, source: '$a = 1 | 2', comment: null, result: { text: 'x|y', isError: false } }])[2]).toBe('| `$a = 1 \\| 2` | x\\|y |');
  });
});

describe('picture embedding', () => {
  it.each<[string, string, [number, number][]]>([
    ['none', 'plain text', []],
    ['one span', 'a `![x](a.png)` b', [[2, 15]]],
    ['runs of different length do not pair', '`` a ` b ``', [[0, 11]]],
    ['an unmatched run is text', 'a ` b', []],
  ])('finds code spans: %s', (_, line, expected) => {
    expect(codeSpanRanges(line)).toEqual(expected);
  });

  it.each([
    ['Chart|300', { alt: 'Chart', width: '300' }],
    ['Chart|0', { alt: 'Chart|0', width: null }],
    ['Chart|30px', { alt: 'Chart|30px', width: null }],
    ['a|b|12', { alt: 'a|b', width: '12' }],
    ['Chart|007', { alt: 'Chart', width: '7' }],
  ])('splits the width off %j', (alt, expected) => {
    expect(splitAltWidth(alt)).toEqual(expected);
  });

  it.each<[string, 'html' | 'pdf', string, number]>([
    ['a width becomes an attribute', 'html', '![Chart|300](img/a.png)', 0],
    ['an alt text cannot leave its attribute', 'html', '![x" onerror="alert(1)|300](img/a.png)', 0],
    ['a width that is not digits stays in the alt text', 'html', '![x|3 onload=y](img/a.png)', 0],
    ['a reference in a code span stays text', 'html', 'see `![Chart](img/a.png)` here', 0],
    ['a web address stays a reference', 'pdf', '![w](https://example.org/a.png)', 0],
    ['a GIF is embedded in HTML', 'html', '![g](img/g.gif)', 0],
    ['a GIF stays a reference in PDF', 'pdf', '![g](img/g.gif)', 0],
    ['a PDF picture becomes an export image without brackets in its alt', 'pdf', '![a [b] c|40](img/a.png "title")', 1],
    ['a JPEG goes into a PDF too', 'pdf', '![j](img/j.jpg)', 1],
    ['an SVG is never embedded', 'html', '![s](img/s.svg)', 0],
    ['a missing file stays a reference', 'html', '![m](img/missing.png)', 0],
    ['a PNG name over JPEG bytes stays a reference in PDF', 'pdf', '![x](img/j.png)', 0],
  ])('%s', async (_, format, line, imageCount) => {
    const files = { '/w/img/a.png': PNG, '/w/img/g.gif': GIF, '/w/img/j.jpg': JPEG, '/w/img/j.png': JPEG, '/w/img/s.svg': new Uint8Array([60]) };
    const images: ExportImage[] = [];
    const out = await embedLinePictures(line, format, reader(files), images);
    expect(images).toHaveLength(imageCount);
    const id = images[0]?.id ?? 'ID';
    const expected: Record<string, string> = {
      'a width becomes an attribute': `<img src="data:image/png;base64,${base64(PNG)}" alt="Chart" width="300">`,
      'an alt text cannot leave its attribute': `<img src="data:image/png;base64,${base64(PNG)}" alt="x&quot; onerror=&quot;alert(1)" width="300">`,
      'a width that is not digits stays in the alt text': `<img src="data:image/png;base64,${base64(PNG)}" alt="x|3 onload=y">`,
      'a reference in a code span stays text': line,
      'a web address stays a reference': line,
      'a GIF is embedded in HTML': `<img src="data:image/gif;base64,${base64(GIF)}" alt="g">`,
      'a GIF stays a reference in PDF': line,
      'a PDF picture becomes an export image without brackets in its alt': `![a b c](export-image:${id})`,
      'a JPEG goes into a PDF too': `![j](export-image:${id})`,
      'an SVG is never embedded': line,
      'a missing file stays a reference': line,
      'a PNG name over JPEG bytes stays a reference in PDF': line,
    };
    expect(out).toBe(expected[_]);
    if (imageCount > 0) expect(images[0]).toMatchObject({ id: expect.stringMatching(/^[0-9a-f]{24}$/), bytes: expect.any(Uint8Array) });
  });

  it('tries the next candidate after a read failure and skips a picture over 25 MiB', async () => {
    const big = new Uint8Array(25 * 1024 * 1024 + 1);
    big.set(PNG);
    const files: Record<string, Uint8Array> = { '/root/a.png': PNG, '/w/big.png': big };
    const twoPlaces: PictureReader = {
      candidates: (url) => [`/w/${url}`, `/root/${url}`],
      readFile: async (path) => {
        const bytes = files[path];
        if (bytes === undefined) throw new Error('No such file');
        return bytes;
      },
    };
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await embedLinePictures('![a](a.png)', 'html', twoPlaces, [])).toContain('data:image/png;base64');
    expect(await embedLinePictures('![b](big.png)', 'html', twoPlaces, [])).toBe('![b](big.png)');
    expect(warn).toHaveBeenCalledWith('[export] image skipped, over the size limit:', '/w/big.png');
    warn.mockRestore();
  });

  it('keeps the order of several pictures on one line', async () => {
    const out = await embedLinePictures('![1](img/j.jpg) and ![2](img/a.png)', 'pdf', reader({ '/w/img/a.png': PNG, '/w/img/j.jpg': JPEG }), []);
    expect(out).toMatch(/^!\[1\]\(export-image:[0-9a-f]{24}\) and !\[2\]\(export-image:[0-9a-f]{24}\)$/);
  });
});

describe('the pre-pass', () => {
  const helpers = (overrides: Partial<PrePassHelpers> = {}): PrePassHelpers => ({
    ...reader({ '/w/a.png': PNG }),
    renderDiagram: async (code) => `<svg viewBox="0 0 10 10">\n\n\n<text>${code}</text>\n</svg>`,
    rasterise: async () => PNG,
    ...overrides,
  });
  const source = (content: string, renderMermaid = true) => ({ content, documentId: 'doc_1', renderMermaid });

  it('writes a diagram as a figure in HTML, its empty lines collapsed, as a block', async () => {
    const result = await prePass(source('Before\n```mermaid\npie\n```\nAfter'), 'html', helpers());
    expect(result.markdown).toBe('Before\n\n<figure class="chart">\n<svg viewBox="0 0 10 10">\n<text>pie</text>\n</svg>\n</figure>\n\nAfter');
  });

  it('writes a diagram as an export image in PDF', async () => {
    const result = await prePass(source('```mermaid\npie\n```'), 'pdf', helpers());
    expect(result.images).toHaveLength(1);
    expect(result.markdown).toBe(`![Diagram](export-image:${result.images[0]!.id})\n`);
  });

  it('keeps diagrams as code when they are switched off, cannot be drawn, or do not rasterise', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const text = '```mermaid\npie\n```';
    expect((await prePass(source(text, false), 'html', helpers())).markdown).toBe(text);
    expect((await prePass(source(text), 'html', helpers({ renderDiagram: async () => null }))).markdown).toBe(text);
    expect((await prePass(source(text), 'html', helpers({ renderDiagram: () => Promise.reject(new Error('bad')) }))).markdown).toBe(text);
    expect(warn).toHaveBeenCalledWith('[export] diagram render failed:', expect.any(Error));
    const failed = await prePass(source(text), 'pdf', helpers({ rasterise: () => Promise.reject(new Error('SVG image load timed out')) }));
    expect(failed).toEqual({ markdown: text, images: [] });
    expect(warn).toHaveBeenCalledWith('[export] diagram left as code, rasterization failed:', expect.any(Error));
    warn.mockRestore();
  });

  it('writes a line that became a picture as a block in HTML only', async () => {
    expect((await prePass(source('Text\n![a](a.png)\nMore'), 'html', helpers())).markdown).toMatch(/^Text\n\n<img [^\n]+>\n\nMore$/);
    expect((await prePass(source('Text\n![a](a.png)\nMore'), 'pdf', helpers())).markdown).toMatch(/^Text\n!\[a\]\(export-image:[0-9a-f]{24}\)\nMore$/);
  });

  it.each<[string, string, string]>([
    ['a calculated cell gets its value', '$rent = 1200\n\n| Item | Yearly |\n| --- | ---: |\n| Rent | $rent * 12 |', '| Rent | 14,400 |'],
    ['a cell without outer pipes', '$rent = 1200\n\nItem | Yearly\n--- | ---\nRent | $rent * 2', 'Rent | 2,400'],
    ['an error shows as the editor shows it', '$rent = 1200\n\n| A | B |\n| - | - |\n| x | $missing + 1 |', '| x | #unresolved |'],
    ['a header cell is calculated too', '$rent = 1200\n\n| $rent | B |\n| - | - |', '| 1,200 | B |'],
    ['a cell with no name, a code span and an escaped pipe stay text', '$rent = 1200\n\n| A | B | C |\n| - | - | - |\n| 2 * 3 | `$rent \\| 1` | a \\| $rent |', '| 2 * 3 | `$rent \\| 1` | a \\| $rent |'],
    ['a row outside a table stays text', '$rent = 1200\n\n| $rent * 12 |', '| $rent * 12 |'],
    ['a table in a block quote', '$rent = 1200\n\n> | Item | Yearly |\n> | --- | --- |\n> | Rent | $rent * 12 |', '> | Rent | 14,400 |'],
    ['a table in a nested block quote', '$rent = 1200\n\n> > | A |\n> > | - |\n>> | $rent * 2 |', '>> | 2,400 |'],
    ['a table in a list item', '$rent = 1200\n\n- Costs\n\n  | A | B |\n  | - | - |\n  | Rent | $rent * 3 |', '  | Rent | 3,600 |'],
    ['a table opening a list item', '$rent = 1200\n\n1. | $rent | B |\n   | - | - |\n   | x | $rent / 2 |', '1. | 1,200 | B |'],
    ['a table in a list item in a block quote', '$rent = 1200\n\n> - | A |\n>   | - |\n>   | $rent + 1 |', '>   | 1,201 |'],
  ])('%s', async (_, text, expectedLine) => {
    for (const format of ['pdf', 'html'] as const) {
      const lines = (await prePass(source(text), format, helpers())).markdown.split('\n');
      expect(lines).toContain(expectedLine);
    }
  });

  it('keeps a calculated cell inside a code fence as code', async () => {
    const text = '$rent = 1200\n\n```\n| A |\n| - |\n| $rent |\n```';
    expect((await prePass(source(text), 'html', helpers())).markdown).toContain('| $rent |');
  });

  it('leaves other fences and pictures inside fences alone', async () => {
    const text = '```js\n![a](a.png)\n```';
    expect((await prePass(source(text), 'html', helpers())).markdown).toBe(text);
  });
});

describe('raster size', () => {
  it.each([
    [100, 40, { width: 250, height: 100 }],
    [100.2, 40.1, { width: 251, height: 101 }],
    [1600, 800, { width: 4000, height: 2000 }],
    [2000, 500, { width: 4000, height: 1000 }],
    [500, 3000, { width: 666, height: 4000 }],
    [10000, 1, { width: 4000, height: 1 }],
  ])('draws %d × %d at %j', (width, height, expected) => {
    expect(rasterSize(width, height)).toEqual(expected);
  });

  it.each([
    ['100', '50', null, { width: 100, height: 50 }],
    ['100%', null, '0 0 300 200', { width: 300, height: 200 }],
    ['80', '40', '0 0 0 0', { width: 80, height: 40 }],
    [null, null, null, null],
    ['0', '10', null, null],
  ])('reads the SVG size of width %j height %j viewBox %j', (width, height, viewBox, expected) => {
    expect(svgSize(width, height, viewBox)).toEqual(expected);
  });
});

describe('export text and title', () => {
  it.each([
    ['---\ntitle: A\n---\n\nBody', 'Body'],
    ['---\r\ntitle: A\r\n---\r\n\r\nBody\r\n', 'Body\r\n'],
    ['---\n---\nBody', 'Body'],
    ['---\nno end', '---\nno end'],
    ['Body\n---\nx\n---', 'Body\n---\nx\n---'],
  ])('cuts the front matter of %j', (text, expected) => {
    expect(withoutFrontmatter(text)).toBe(expected);
  });

  it.each([
    ['Report', '/w/a.md', 'Report'],
    ['  ', '/w/notes.playbook.md', 'notes'],
    [undefined, '/w/plan.v2.md', 'plan.v2'],
    [undefined, '', 'Untitled'],
  ])('titles %j at %j as %j', (title, path, expected) => {
    expect(exportTitle(title, path)).toBe(expected);
  });
});
