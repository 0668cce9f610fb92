// The export of a generated document (filled placeholders, templates): the filled Markdown to the
// file's bytes, never with title and date. The editor settings are read once and reused until the
// caller asks for a fresh read at the start of a generation.

import { editorSettings as editorSettingsApi, exportApi } from '../ipc/api';
import type { EditorSettings } from '../editor/settings/editorSettings';
import { DEFAULT_PROSE_FAMILY, exportHelpers } from './exportHelpers';
import { withoutFrontmatter } from './frontmatterCut';
import { pdfFontKey } from './proseFonts';
import { prePass, type ExportFormat, type PreparedExport, type PrePassHelpers } from './prePass';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

export const GENERATED_DOCUMENT_ID = 'document-template-output';

/** The two stages of each generated export are measured under these names (the benchmarks read them). */
export const PRE_PASS_MEASURE = 'export:pre-pass';
export const COMMAND_MEASURE = 'export:command';

interface GeneratedSettings {
  readonly proseFont: string;
  readonly renderMermaid: boolean;
  readonly proseFontFamily: string;
}

let cached: Promise<GeneratedSettings> | null = null;

// A series fills the same text again and again: a diagram whose filled code did not change is drawn
// and rasterised once per generation. Both memos are dropped with the settings, and kept small.
const MEMO_LIMIT = 16;
const diagramSvgs = new Map<string, Promise<string | null>>();
const diagramPngs = new Map<string, Promise<Uint8Array>>();

function memo<T>(table: Map<string, Promise<T>>, key: string, make: () => Promise<T>): Promise<T> {
  const known = table.get(key);
  if (known !== undefined) return known;
  if (table.size >= MEMO_LIMIT) table.clear();
  const made = make();
  table.set(key, made);
  made.catch(() => table.delete(key));
  return made;
}

function memoised(helpers: PrePassHelpers): PrePassHelpers {
  return {
    ...helpers,
    renderDiagram: (code, colours) => memo(diagramSvgs, JSON.stringify([code, colours]), () => helpers.renderDiagram(code, colours)),
    rasterise: (svg) => memo(diagramPngs, svg, () => helpers.rasterise(svg)),
  };
}

async function readSettings(): Promise<GeneratedSettings> {
  let settings: EditorSettings | null = null;
  try {
    settings = readAnswer('get_editor_settings', await editorSettingsApi.get(), nullable(shaped<EditorSettings>()));
  } catch (error) {
    console.warn('[templates] editor settings could not be read; exporting with the defaults', error);
  }
  return {
    proseFont: typeof settings?.font_prose === 'string' && settings.font_prose !== '' ? settings.font_prose : 'system',
    renderMermaid: settings?.render_mermaid !== false,
    proseFontFamily: typeof settings?.prose_font_family === 'string' && settings.prose_font_family !== '' ? settings.prose_font_family : DEFAULT_PROSE_FAMILY,
  };
}

/** Forgets the settings read for generated documents; the next export reads them again. */
export function forgetGeneratedExportSettings(): void {
  cached = null;
  diagramSvgs.clear();
  diagramPngs.clear();
}

/** The file's bytes of a generated document; throws the command's error text. */
export async function exportGeneratedDocument(format: ExportFormat, text: string, title: string, sourcePath: string | null): Promise<Uint8Array> {
  cached ??= readSettings();
  const settings = await cached;
  const body = withoutFrontmatter(text);
  const started = performance.now();
  let ready: PreparedExport;
  try {
    const helpers = memoised(exportHelpers({ filePath: sourcePath, proseFont: settings.proseFont, proseFontFamily: settings.proseFontFamily }));
    ready = await prePass({ content: body, documentId: GENERATED_DOCUMENT_ID, renderMermaid: settings.renderMermaid }, format, helpers);
  } catch (error) {
    console.warn('[templates] export pre-pass failed', error);
    ready = { markdown: body, images: [] };
  }
  performance.measure(PRE_PASS_MEASURE, { start: started });
  const commandStarted = performance.now();
  try {
    return await exportCommand(format, ready, title, settings);
  } finally {
    performance.measure(COMMAND_MEASURE, { start: commandStarted });
  }
}

async function exportCommand(format: ExportFormat, ready: PreparedExport, title: string, settings: GeneratedSettings): Promise<Uint8Array> {
  if (format === 'html') {
    const html = await exportApi.toHtml({ content: ready.markdown, title, includeMetadata: false, fontFamily: settings.proseFont });
    if (typeof html !== 'string') throw new Error('The HTML export gave no page.');
    return new TextEncoder().encode(html);
  }
  const exported = await exportApi.toPdf({
    content: ready.markdown,
    title,
    includeMetadata: false,
    fontFamily: pdfFontKey(settings.proseFont),
    images: ready.images.length > 0 ? ready.images : undefined,
  });
  return exported.pdf;
}
