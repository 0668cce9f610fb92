// Writing the filled files: one by hand (Markdown, or PDF / HTML through the export of generated
// documents, with an optional Markdown copy) and a series, one file per table row. A PDF or HTML
// series runs one row after the other and can be stopped between rows.

import { placeholders as placeholdersApi } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { indexFile, readFile } from '../ipc/files';
import { combineFrontmatter, extractFrontmatter } from '../files/frontmatter';
import { splitFileName } from '../files/pathHelpers';
import { useDocumentsStore } from '../stores/documentsStore';
import { exportGeneratedDocument, forgetGeneratedExportSettings, COMMAND_MEASURE, PRE_PASS_MEASURE, CANVAS_MARK, withoutFrontmatter } from '../export/api';
import { GENERATE_FAILED, OUTSIDE_WORKSPACE, SERIES_FAILED, isWriteGuardRefusal, withFormatExtension, type OutputFormat, type SeriesOutcome } from './outputNames';
import { announceWrittenFile } from '../files/writtenFileNotice';

export type Values = Readonly<Record<string, string>>;

/** The text to fill: the template's, else the editor's with a saved file's front matter as stored on disk before it. */
export async function fillSourceText(editorText: string, savedPath: string | null, templateText: string | null): Promise<string> {
  if (templateText !== null) return templateText;
  if (savedPath === null) return editorText;
  try {
    const { frontmatter } = extractFrontmatter(await readFile(savedPath));
    return combineFrontmatter(frontmatter, editorText);
  } catch (error) {
    console.warn('Failed to read source frontmatter; generating without it', error);
    return editorText;
  }
}

/** The sentence a failure is shown with: the outside-workspace sentence for a write-guard refusal. */
export function failureMessage(error: unknown, fallback: string): string {
  const text = errorText(error);
  if (isWriteGuardRefusal(text)) return OUTSIDE_WORKSPACE;
  return text.trim() === '' ? fallback : text;
}

const createdPathOf = (answer: unknown): string | null => {
  const path = (answer as { createdPath?: unknown } | null)?.createdPath;
  return typeof path === 'string' ? path : null;
};

async function openCreated(path: string | null): Promise<void> {
  if (path !== null) announceWrittenFile('created', path);
  const documents = useDocumentsStore.getState();
  await documents.fetchDocuments().catch(() => undefined);
  if (path !== null) useDocumentsStore.getState().selectDocument(path);
}

export interface SingleRequest {
  readonly sourceText: string;
  readonly values: Values;
  readonly folder: string;
  /** The filled file name with the format's extension. */
  readonly filename: string;
  readonly format: OutputFormat;
  readonly withCopy: boolean;
  readonly playbook: boolean;
  /** The source file's path for the pictures of an export; none for a template. */
  readonly sourcePath: string | null;
}

export const copyNameOf = (filename: string, playbook: boolean) => withFormatExtension(filename, 'md', playbook);
const titleOf = (filename: string) => splitFileName(filename).stem;

/** Writes one filled file and opens it; the answer is the message to show, or null on success. */
export async function generateOne(request: SingleRequest): Promise<string | null> {
  try {
    if (request.format === 'md') {
      const created = createdPathOf(await placeholdersApi.generate(request.sourceText, request.values, request.folder, request.filename));
      if (created !== null) await indexFile(created, true).catch((error: unknown) => console.warn('indexFile failed for generated file', error));
      await openCreated(created);
      return null;
    }
    const copyName = copyNameOf(request.filename, request.playbook);
    if (request.withCopy && (await placeholdersApi.targetExists(request.folder, copyName).catch(() => false)) === true) {
      return `A file named ${copyName} already exists. Change the name, or leave out the Markdown copy.`;
    }
    forgetGeneratedExportSettings();
    const filled = await placeholdersApi.apply(withoutFrontmatter(request.sourceText), request.values);
    const bytes = await exportGeneratedDocument(request.format, typeof filled === 'string' ? filled : '', titleOf(request.filename), request.sourcePath);
    const created = createdPathOf(await placeholdersApi.writeOutput(request.folder, request.filename, bytes));
    if (request.withCopy) {
      const copy = createdPathOf(await placeholdersApi.generate(request.sourceText, request.values, request.folder, copyName));
      if (copy !== null) await indexFile(copy, true).catch((error: unknown) => console.warn('indexFile failed for generated file', error));
    }
    await openCreated(created);
    return null;
  } catch (error) {
    return failureMessage(error, GENERATE_FAILED);
  }
}

/** Each row of a PDF or HTML series is measured under this name (the benchmarks read it). */
export const ROW_MEASURE = 'placeholders:series-row';
const ROW_MARK = 'placeholders:series-row-start';

export interface SeriesRequest {
  readonly sourceText: string;
  readonly rows: readonly Values[];
  /** The planned file name of each row. */
  readonly filenames: readonly string[];
  /** The planned Markdown copy name of each row, when a copy plan was made. */
  readonly copyNames: readonly (string | null)[];
  readonly folder: string;
  readonly format: OutputFormat;
  readonly withCopy: boolean;
  readonly playbook: boolean;
  readonly sourcePath: string | null;
  readonly shouldStop: () => boolean;
  readonly onProgress: (done: number, total: number) => void;
}

interface CreatedEntry {
  readonly filename: string;
  readonly createdPath: string;
}
interface FailedEntry {
  readonly filename: string;
  readonly error: string;
}

function seriesAnswer(answer: unknown): { created: CreatedEntry[]; failed: FailedEntry[] } {
  const record = (answer ?? {}) as { created?: unknown; failed?: unknown };
  const created = (Array.isArray(record.created) ? record.created : []).flatMap((entry: { filename?: unknown; createdPath?: unknown }) =>
    typeof entry?.createdPath === 'string' ? [{ filename: String(entry.filename ?? ''), createdPath: entry.createdPath }] : [],
  );
  const failed = (Array.isArray(record.failed) ? record.failed : []).map((entry: { filename?: unknown; error?: unknown }) => ({ filename: String(entry?.filename ?? ''), error: String(entry?.error ?? '') }));
  return { created, failed };
}

/** Writes a series; the answer is its outcome, or the message of a failure of the whole series. */
export async function generateSeries(request: SeriesRequest): Promise<SeriesOutcome | { readonly message: string }> {
  try {
    if (request.format === 'md') {
      const answer = seriesAnswer(await placeholdersApi.generateSeries(request.sourceText, [...request.rows], request.folder, [...request.filenames]));
      await useDocumentsStore.getState().fetchDocuments().catch(() => undefined);
      return { ...answer, stopped: false };
    }
    const body = withoutFrontmatter(request.sourceText);
    forgetGeneratedExportSettings();
    // The measures of the previous series are dropped, so that they do not pile up in a long session.
    for (const name of [ROW_MEASURE, PRE_PASS_MEASURE, COMMAND_MEASURE]) performance.clearMeasures(name);
    performance.clearMarks(CANVAS_MARK);
    const created: CreatedEntry[] = [];
    const createdRows: number[] = [];
    const failed: FailedEntry[] = [];
    let stopped = false;
    const total = request.rows.length;
    request.onProgress(0, total);
    for (let rowIndex = 0; rowIndex < total; rowIndex += 1) {
      if (request.shouldStop()) {
        stopped = true;
        break;
      }
      const filename = request.filenames[rowIndex]!;
      performance.mark(ROW_MARK);
      try {
        const filled = await placeholdersApi.apply(body, request.rows[rowIndex]!);
        const bytes = await exportGeneratedDocument(request.format, typeof filled === 'string' ? filled : '', titleOf(filename), request.sourcePath);
        const path = createdPathOf(await placeholdersApi.writeOutput(request.folder, filename, bytes));
        created.push({ filename, createdPath: path ?? filename });
        createdRows.push(rowIndex);
      } catch (error) {
        const message = errorText(error);
        if (isWriteGuardRefusal(message)) return { message: OUTSIDE_WORKSPACE };
        failed.push({ filename, error: message });
      }
      performance.measure(ROW_MEASURE, ROW_MARK);
      performance.clearMarks(ROW_MARK);
      request.onProgress(rowIndex + 1, total);
    }
    if (request.withCopy && createdRows.length > 0) {
      const copies = seriesAnswer(
        await placeholdersApi.generateSeries(
          request.sourceText,
          createdRows.map((row) => request.rows[row]!),
          request.folder,
          createdRows.map((row) => request.copyNames[row] ?? copyNameOf(request.filenames[row]!, request.playbook)),
        ),
      );
      created.push(...copies.created);
      failed.push(...copies.failed);
    }
    await useDocumentsStore.getState().fetchDocuments().catch(() => undefined);
    return { created, failed, stopped };
  } catch (error) {
    return { message: failureMessage(error, SERIES_FAILED) };
  }
}
