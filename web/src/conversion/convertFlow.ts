// Turning a previewed foreign document into a Markdown copy beside it, and refreshing a copy from its
// source while keeping the copy's identity (id, title, category).

import { errorText } from '../ipc/answer';
import { lastSegment } from '../files/fileKinds';
import { parentFolder } from '../files/roots';
import { reportAction, type ConversionServices } from './conversionServices';
import { showConversionNotice, type ConversionNotice } from './conversionNotice';
import { cancellableConversion, isConversionCancelled, unlessCancelled, type CancellableConversion } from './conversionCancel';
import { importMarkdown, readImportPreview, type ImportPreview } from './importPreview';
import { keptValues, mergeKeptFrontmatter } from './reconvertMerge';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

/** The kinds of the conversions' notifications: each conversion's id is its kind and its own key. */
export const CONVERT_TOAST_ID = 'preview-convert';
export const RECONVERT_TOAST_ID = 'reconvert';
export const IMAGES_NOT_PLACED = 'The document was saved, but its images could not be placed in the assets folder: ';
/** How often a conversion is repeated when its suggested name was taken while it ran. */
export const MAX_CONVERT_ATTEMPTS = 3;

async function commitAssets(services: ConversionServices, preview: ImportPreview, mdPath: string): Promise<void> {
  if (preview.importId === null) return;
  try {
    await services.commitImportAssets(preview.importId, mdPath);
  } catch (error) {
    services.toasts.warning(`${IMAGES_NOT_PLACED}${errorText(error)}`);
  }
}

const showWarnings = (services: ConversionServices, preview: ImportPreview) => {
  for (const warning of preview.warnings) services.toasts.warning(warning);
};

/**
 * Converts and writes the copy. The back end names a free file beside the source, but another
 * program may create that file while the conversion runs; the name is checked right before writing
 * and, when it is taken, the conversion runs again for a fresh free name, so nothing is overwritten.
 */
async function convertToFreeName(services: ConversionServices, sourcePath: string, conversion: CancellableConversion): Promise<ImportPreview> {
  for (let attempt = 1; ; attempt += 1) {
    const preview = readImportPreview(await unlessCancelled(conversion, services.convertForImport(sourcePath, conversion.cancel)));
    if (preview.suggestedTargetPath === '') throw new Error('The conversion named no file to write');
    if (!(await services.fileExists(preview.suggestedTargetPath))) return preview;
    if (attempt >= MAX_CONVERT_ATTEMPTS) throw new Error(`A file already exists at ${preview.suggestedTargetPath}`);
  }
}

/** Converts a previewed file into a Markdown copy beside it and opens the copy. */
export async function convertToMarkdown(sourcePath: string, services: ConversionServices): Promise<string | null> {
  const { toasts } = services;
  const conversion = cancellableConversion(services.stopConversion);
  const notice = showConversionNotice(toasts, CONVERT_TOAST_ID, 'Converting document...', lastSegment(sourcePath), conversion, services.followQueue);
  try {
    const preview = await convertToFreeName(services, sourcePath, conversion);
    notice.end();
    showWarnings(services, preview);
    const target = preview.suggestedTargetPath;
    await services.saveFile(target, importMarkdown(preview));
    await commitAssets(services, preview, target);
    services.openAndSelect(target);
    toasts.success(`Converted to ${lastSegment(target) || 'file.md'}`);
    const token = services.cloudToken();
    if (token !== null) {
      services.classify(target, token).then(
        () => services.frontmatterChanged(target),
        () => undefined,
      );
    }
    return target;
  } catch (error) {
    notice.end();
    if (isConversionCancelled(error)) return null;
    toasts.error(`Conversion failed: ${errorText(error)}`, { action: reportAction(services.reportImportError) });
    return null;
  }
}

export const RECONVERT_CONFIRM = {
  title: 'Re-convert from Source',
  message: 'Re-converting will replace current content with a fresh conversion from the source file. Your edits will be lost. Continue?',
  confirmLabel: 'Re-convert',
  destructive: true,
} as const;

/** Replaces a Markdown copy with a fresh conversion of its source, keeping its id, title and category. */
export async function reconvertFromSource(copyPath: string, sourcePath: string, services: ConversionServices): Promise<boolean> {
  const { toasts } = services;
  if (!(await services.confirm(RECONVERT_CONFIRM))) return false;
  const sourceName = lastSegment(sourcePath);
  let notice: ConversionNotice | null = null;
  try {
    if (!(await services.fileExists(sourcePath))) {
      toasts.error(`Source file not found: ${sourceName}`);
      return false;
    }
    const conversion = cancellableConversion(services.stopConversion);
    notice = showConversionNotice(toasts, RECONVERT_TOAST_ID, 'Re-converting...', sourceName, conversion, services.followQueue);
    const preview = readImportPreview(await unlessCancelled(conversion, services.convertForImport(sourcePath, conversion.cancel)));
    notice.end();
    showWarnings(services, preview);
    const current = readAnswer('parse_document_file', await services.parseFile(copyPath), nullable(shaped<{ frontmatter?: unknown }>()));
    const frontmatter = mergeKeptFrontmatter(preview.frontmatter, keptValues(current?.frontmatter));
    await services.saveFile(copyPath, `${frontmatter}${preview.content}`);
    await commitAssets(services, preview, copyPath);
    await services.reloadEditor(copyPath);
    toasts.success(`Re-converted from ${sourceName || 'source'}`);
    return true;
  } catch (error) {
    notice?.end();
    if (isConversionCancelled(error)) return false;
    toasts.error(`Re-conversion failed: ${errorText(error)}`, { action: reportAction(services.reportImportError) });
    return false;
  }
}

/** The source of a Markdown copy named by its `sourceFile` key, beside the copy. */
export function sourceOfCopy(copyPath: string, frontmatter: unknown): string | null {
  if (frontmatter === null || typeof frontmatter !== 'object') return null;
  const name = (frontmatter as Record<string, unknown>).sourceFile;
  if (typeof name !== 'string' || name.trim() === '') return null;
  return `${parentFolder(copyPath)}/${name}`;
}
