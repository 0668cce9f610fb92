// The export pre-pass: the document's Markdown made to show what the editor shows. Calculation lines
// become formula blocks with their results, calculated table cells their values, mermaid diagrams become figures (HTML) or PNG export
// images (PDF), and local pictures are embedded. Whatever cannot be prepared stays as its text.

import { calculateDocument, type CalculationLine } from '../calculations/api';
import { chartColoursForDiagrams, substituteVariables, type ChartColours } from '../charts/api';
import { newImageId } from './base64';
import { formulasHtml, formulasTable } from './formulas';
import { embedLinePictures, type ExportImage, type PictureReader } from './pictures';
import { cutSegments, type Segment } from './segments';
import { tableCellsWithValues } from './tableCells';

export type ExportFormat = 'pdf' | 'html';

export interface PrePassSource {
  readonly content: string;
  readonly documentId: string;
  readonly renderMermaid: boolean;
}

export interface PrePassHelpers extends PictureReader {
  renderDiagram(diagram: string, colours: ChartColours | null): Promise<string | null>;
  rasterise(svg: string): Promise<Uint8Array>;
}

export interface PreparedExport {
  readonly markdown: string;
  readonly images: readonly ExportImage[];
}

const isDiagram = (segment: Segment): segment is Extract<Segment, { kind: 'fence' }> => segment.kind === 'fence' && segment.info.split(/\s+/)[0] === 'mermaid';

/** The SVG of every diagram fence (by segment index); a diagram that cannot be drawn has none. */
async function renderDiagrams(segments: readonly Segment[], source: PrePassSource, variables: ReturnType<typeof calculateDocument>['variables'], helpers: PrePassHelpers): Promise<Map<number, string>> {
  const rendered = new Map<number, string>();
  if (!source.renderMermaid) return rendered;
  const diagrams = segments.flatMap((segment, index) => (isDiagram(segment) ? [{ index, code: substituteVariables(segment.body, variables).code }] : []));
  const colours = chartColoursForDiagrams(
    diagrams.map((diagram) => diagram.code),
    source.documentId,
    'light',
  );
  await Promise.all(
    diagrams.map(async (diagram, order) => {
      try {
        const svg = await helpers.renderDiagram(diagram.code, colours[order] ?? null);
        if (svg !== null) rendered.set(diagram.index, svg);
      } catch (error) {
        console.warn('[export] diagram render failed:', error);
      }
    }),
  );
  return rendered;
}

/** Appends a block: an empty line before it unless the output already ends with one, then one after. */
function pushBlock(output: string[], lines: readonly string[]): void {
  if (output.length > 0 && output[output.length - 1] !== '') output.push('');
  output.push(...lines, '');
}

export async function prePass(source: PrePassSource, format: ExportFormat, helpers: PrePassHelpers): Promise<PreparedExport> {
  const lines = source.content.split('\n');
  const calculations = calculateDocument(source.content);
  const byLine = new Map<number, CalculationLine>(calculations.lines.map((line) => [line.line, line]));
  const segments = cutSegments(lines, new Set(byLine.keys()));
  const diagrams = await renderDiagrams(segments, source, calculations.variables, helpers);
  const images: ExportImage[] = [];
  const output: string[] = [];
  for (const [index, segment] of segments.entries()) {
    switch (segment.kind) {
      case 'raw':
        output.push(...segment.lines);
        break;
      case 'text':
        for (const line of tableCellsWithValues(segment.lines, calculations.scope)) {
          const embedded = await embedLinePictures(line, format, helpers, images);
          if (format === 'html' && embedded !== line && embedded.includes('<img ')) pushBlock(output, [embedded]);
          else output.push(embedded);
        }
        break;
      case 'formulas': {
        const formulaLines = segment.lineNumbers.map((number) => byLine.get(number)!);
        pushBlock(output, format === 'html' ? formulasHtml(formulaLines) : formulasTable(formulaLines));
        break;
      }
      case 'fence': {
        const svg = diagrams.get(index);
        if (svg === undefined) output.push(...segment.lines);
        else if (format === 'html') pushBlock(output, ['<figure class="chart">', svg.replace(/\r?\n(?:[ \t]*\r?\n)+/g, '\n'), '</figure>']);
        else {
          try {
            const png = await helpers.rasterise(svg);
            const id = newImageId();
            images.push({ id, mime: 'image/png', bytes: png });
            pushBlock(output, [`![Diagram](export-image:${id})`]);
          } catch (error) {
            console.warn('[export] diagram left as code, rasterization failed:', error);
            output.push(...segment.lines);
          }
        }
        break;
      }
    }
  }
  return { markdown: output.join('\n'), images };
}
