// The export of the open document: prepared by the pre-pass, turned into the file by the back end,
// then saved where the user picks. The file is produced before the save dialog opens. A failure is
// shown as a notification with the command's own text, so that "/export" without a dialog reports
// it too; the caller's dialog stays open for another try.

import { toast } from 'sonner';
import { exportApi } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { pickSavePath, saveBinaryFile, saveFile } from '../ipc/files';
import { getFileLabel, splitFileName } from '../files/pathHelpers';
import type { ExportSource } from '../stores/activeEditor';
import { exportHelpers } from './exportHelpers';
import { withoutFrontmatter } from './frontmatterCut';
import { pdfFontKey } from './proseFonts';
import { prePass, type ExportFormat, type PreparedExport } from './prePass';
import { useExportStore } from './exportStore';
import { exportStartFolder } from './exportPlace';
import { announceWrittenFile } from '../files/writtenFileNotice';
import { chartSeedKey } from '../charts/api';

export const EXPORT_FAILED_TITLE = 'Failed to export';

export interface ExportOptions {
  readonly includeMetadata: boolean;
}

/** The export's title: the front matter's title, else the file name without its extension, else "Untitled". */
export function exportTitle(frontmatterTitle: unknown, filePath: string | null): string {
  if (typeof frontmatterTitle === 'string' && frontmatterTitle.trim() !== '') return frontmatterTitle.trim();
  const stem = filePath === null || filePath === '' ? '' : splitFileName(getFileLabel(filePath)).stem.trim();
  return stem === '' ? 'Untitled' : stem;
}

async function prepared(source: ExportSource, format: ExportFormat, text: string): Promise<PreparedExport> {
  try {
    const helpers = exportHelpers({ filePath: source.filePath, proseFont: source.proseFont, proseFontFamily: source.proseFontFamily });
    return await prePass({ content: text, documentId: chartSeedKey(source.documentId ?? null) ?? source.filePath, renderMermaid: source.renderMermaid }, format, helpers);
  } catch (error) {
    console.warn('[useExport] pre-pass failed, exporting plain markdown:', error);
    return { markdown: text, images: [] };
  }
}

/** A file made for the export, to be written where the user picks. */
interface ExportFile {
  readonly format: ExportFormat;
  write(path: string): Promise<void>;
  /** Shown once the file is written. */
  readonly warnings: readonly string[];
}

async function htmlFile(prepared: PreparedExport, title: string, options: ExportOptions, source: ExportSource): Promise<ExportFile> {
  const html = await exportApi.toHtml({ content: prepared.markdown, title, includeMetadata: options.includeMetadata, fontFamily: source.proseFont ?? 'system' });
  if (typeof html !== 'string') throw new Error('The HTML export gave no page.');
  return { format: 'html', write: async (path) => void (await saveFile(path, html)), warnings: [] };
}

async function pdfFile(prepared: PreparedExport, title: string, options: ExportOptions, source: ExportSource): Promise<ExportFile> {
  const fontKey = pdfFontKey(source.proseFont);
  console.info('[useExport] Generating PDF with font:', fontKey);
  const { pdf: bytes, warnings } = await exportApi.toPdf({
    content: prepared.markdown,
    title,
    includeMetadata: options.includeMetadata,
    fontFamily: fontKey,
    images: prepared.images.length > 0 ? prepared.images : undefined,
  });
  console.info('[useExport] PDF generated, size:', bytes.length);
  // Characters drawn as boxes: the file is whole, and the user learns which ones beside it.
  return { format: 'pdf', write: async (path) => void (await saveBinaryFile(path, bytes)), warnings };
}

const SAVE_DIALOGS: Readonly<Record<ExportFormat, { kind: 'export_html' | 'export_pdf'; extension: string; filters: [string, string[]][] }>> = {
  html: { kind: 'export_html', extension: 'html', filters: [['HTML', ['html', 'htm']]] },
  pdf: { kind: 'export_pdf', extension: 'pdf', filters: [['PDF', ['pdf']]] },
};

const FORMAT_NAMES: Readonly<Record<ExportFormat, string>> = { html: 'HTML', pdf: 'PDF' };

/** The format a file name's extension names, if it names one. */
function formatNamedBy(path: string): ExportFormat | null {
  const extension = splitFileName(getFileLabel(path)).extension.toLowerCase();
  if (extension === '.pdf') return 'pdf';
  if (extension === '.html' || extension === '.htm') return 'html';
  return null;
}

async function makeFile(format: ExportFormat, source: ExportSource, text: string, title: string, options: ExportOptions): Promise<ExportFile> {
  const ready = await prepared(source, format, text);
  return format === 'html' ? htmlFile(ready, title, options, source) : pdfFile(ready, title, options, source);
}

/**
 * Exports the document; true when a file was written. The file is made before the save dialog
 * opens; a name typed there with the other format's extension (report.pdf for HTML) gets that
 * format, made then, so a file's name always says what it holds. The path stays the one the user
 * confirmed.
 */
export async function exportDocument(format: ExportFormat, options: ExportOptions, source: ExportSource, title: string): Promise<boolean> {
  if (source.content.trim() === '') return false;
  const store = useExportStore.getState();
  store.setExporting(true);
  try {
    const text = withoutFrontmatter(source.content);
    let file = await makeFile(format, source, text, title, options);
    const dialog = SAVE_DIALOGS[format];
    const path = await pickSavePath(dialog.kind, `${title}.${dialog.extension}`, exportStartFolder(source.filePath), dialog.filters);
    if (path === null) {
      console.info('[useExport] User canceled save dialog');
      return false;
    }
    const named = formatNamedBy(path);
    if (named !== null && named !== format) {
      file = await makeFile(named, source, text, title, options);
      toast.info(`Exported as ${FORMAT_NAMES[named]}, as the file's name says`);
    }
    await file.write(path);
    announceWrittenFile('exported', path);
    for (const warning of file.warnings) toast.warning(warning);
    return true;
  } catch (error) {
    if (format === 'pdf') console.error('[useExport] PDF export failed:', error);
    console.error('[useExport] Export failed:', error);
    toast.error(EXPORT_FAILED_TITLE, { description: errorText(error) });
    return false;
  } finally {
    useExportStore.getState().setExporting(false);
  }
}
