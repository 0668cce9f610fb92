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

async function exportHtml(prepared: PreparedExport, title: string, options: ExportOptions, source: ExportSource): Promise<boolean> {
  const html = await exportApi.toHtml({ content: prepared.markdown, title, includeMetadata: options.includeMetadata, fontFamily: source.proseFont ?? 'system' });
  if (typeof html !== 'string') throw new Error('The HTML export gave no page.');
  const path = await pickSavePath('export_html', `${title}.html`, exportStartFolder(source.filePath), [['HTML', ['html', 'htm']]]);
  if (path === null) return false;
  await saveFile(path, html);
  announceWrittenFile('exported', path);
  return true;
}

async function exportPdf(prepared: PreparedExport, title: string, options: ExportOptions, source: ExportSource): Promise<boolean> {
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
  const path = await pickSavePath('export_pdf', `${title}.pdf`, exportStartFolder(source.filePath), [['PDF', ['pdf']]]);
  if (path === null) {
    console.info('[useExport] User canceled save dialog');
    return false;
  }
  console.info('[useExport] Saving PDF to:', path);
  await saveBinaryFile(path, bytes);
  console.info('[useExport] PDF saved successfully');
  announceWrittenFile('exported', path);
  // Characters drawn as boxes: the file is whole, and the user learns which ones beside it.
  for (const warning of warnings) toast.warning(warning);
  return true;
}

/** Exports the document; true when a file was written. */
export async function exportDocument(format: ExportFormat, options: ExportOptions, source: ExportSource, title: string): Promise<boolean> {
  if (source.content.trim() === '') return false;
  const store = useExportStore.getState();
  store.setExporting(true);
  try {
    const text = withoutFrontmatter(source.content);
    const ready = await prepared(source, format, text);
    return format === 'html' ? await exportHtml(ready, title, options, source) : await exportPdf(ready, title, options, source);
  } catch (error) {
    if (format === 'pdf') console.error('[useExport] PDF export failed:', error);
    console.error('[useExport] Export failed:', error);
    toast.error(EXPORT_FAILED_TITLE, { description: errorText(error) });
    return false;
  } finally {
    useExportStore.getState().setExporting(false);
  }
}
