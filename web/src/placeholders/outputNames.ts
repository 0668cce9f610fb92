// The fill dialog's output names and texts: default names and folders, the extension switch of
// "Save as", the name checks, and the sentences of the generate button, the plan and the result.

import { splitFileName } from '../files/pathHelpers';
import { lastSegment } from '../files/fileKinds';

export type OutputFormat = 'md' | 'pdf' | 'html';

export const FORMAT_LABELS: Readonly<Record<OutputFormat, string>> = { md: 'Markdown', pdf: 'PDF', html: 'HTML' };

export const NAME_EMPTY = 'File name cannot be empty';
export const NAME_DISALLOWED = 'File name contains disallowed characters';
export const FILLED_NAME_DISALLOWED = 'File name (after filling) contains disallowed characters';
export const NO_FOLDER = 'Pick an output folder';
export const TARGET_EXISTS = 'A file with this name already exists.';
export const OUTSIDE_WORKSPACE = 'This folder is outside your workspaces. To save there, pick it with the folder button next to the output folder field.';
export const WRITE_GUARD_REFUSAL = 'Refusing to write to a path outside';
export const GENERATE_FAILED = 'Failed to generate file';
export const SERIES_FAILED = 'The files could not be created.';
export const EMPTY_CONFIRM_TEXT = 'Generate the file anyway? Empty placeholders will be kept in the output in their original form.';

const DISALLOWED = /[/\\:*?"<>|]/;

export const extensionFor = (format: OutputFormat, playbook: boolean): string => (format === 'md' ? (playbook ? '.playbook.md' : '.md') : `.${format}`);

/** The name with its final ".md", ".pdf" or ".html" (with an optional ".playbook" before it) replaced by the format's. */
export function withFormatExtension(name: string, format: OutputFormat, playbook: boolean): string {
  return name.replace(/(?:\.playbook)?\.(?:md|pdf|html)$/i, '') + extensionFor(format, playbook);
}

/** A title as part of a file name: characters a name cannot hold as spaces, runs collapsed, "Untitled" when empty. */
export function titleForFileName(title: string): string {
  const clean = title.replace(/[/\\:*?"<>|]/g, ' ').replace(/\s+/g, ' ').trim();
  return clean === '' ? 'Untitled' : clean;
}

export interface OutputDefaults {
  readonly filename: string;
  readonly directory: string | null;
}

/**
 * The dialog's default name and folder: for no open file "filled.md"; for an unsaved document its
 * title and " — filled.md"; for a file its name without ".md" (or ".playbook.md"), " — filled" and
 * the same extension, in the file's folder.
 */
export function defaultOutput(filePath: string | null, draftTitle: string | null): OutputDefaults {
  if (filePath === null || filePath === '') return { filename: 'filled.md', directory: null };
  if (filePath.startsWith('virtual://')) return { filename: `${titleForFileName(draftTitle ?? '')} — filled.md`, directory: null };
  const name = lastSegment(filePath);
  const { stem, extension } = splitFileName(name);
  const kept = extension === '' ? '.md' : extension;
  const slash = filePath.lastIndexOf('/');
  return { filename: `${stem} — filled${kept}`, directory: slash > 0 ? filePath.slice(0, slash) : slash === 0 ? '/' : null };
}

/** A series' default: " - {{NAME}}" before the extension. */
export function seriesDefaultName(filename: string, placeholder: string | null): string {
  if (placeholder === null) return filename;
  const match = /(?:\.playbook)?\.(?:md|pdf|html)$/i.exec(filename);
  const cut = match === null ? filename.length : match.index;
  return `${filename.slice(0, cut)} - {{${placeholder}}}${filename.slice(cut)}`;
}

/** The first error of the output controls, or null. */
export function outputError(typed: string, filled: string, folder: string, series: boolean): string | null {
  if (typed.trim() === '' || filled.trim() === '') return NAME_EMPTY;
  if (series ? DISALLOWED.test(typed) : DISALLOWED.test(filled)) return series ? NAME_DISALLOWED : FILLED_NAME_DISALLOWED;
  if (folder.trim() === '') return NO_FOLDER;
  return null;
}

export const isWriteGuardRefusal = (message: string) => message.includes(WRITE_GUARD_REFUSAL);

export const plural = (count: number, one: string, many: string) => (count === 1 ? one : many);

export function emptyConfirmTitle(count: number): string {
  return `${count} ${plural(count, 'placeholder is', 'placeholders are')} empty`;
}

export function seriesButtonLabel(rows: number, withCopy: boolean): string {
  if (rows === 0) return 'Generate files';
  const files = rows === 1 ? '1 file' : `${rows} files`;
  return `Generate ${files}${withCopy ? ` and ${rows === 1 ? 'its Markdown copy' : 'their Markdown copies'}` : ''}`;
}

export function singleButtonLabel(format: OutputFormat, withCopy: boolean): string {
  if (format === 'md') return 'Generate file';
  return `Generate ${FORMAT_LABELS[format]}${withCopy ? ' and Markdown' : ''}`;
}

export interface PlannedFile {
  readonly filename: string;
  readonly error: string | null;
  readonly renamed: boolean;
}

/** The plan line: counts of files, renamed and skipped rows, then the first five names. */
export function planLine(plan: readonly PlannedFile[], usable: readonly boolean[]): string {
  const usableCount = usable.filter(Boolean).length;
  const skipped = usable.length - usableCount;
  const renamed = plan.filter((entry, index) => usable[index] && entry.renamed).length;
  let line = plural(usableCount, '1 file', `${usableCount} files`);
  if (renamed > 0) line += `, ${renamed} renamed because the name was taken`;
  if (skipped > 0) line += skipped === 1 ? ', 1 row skipped: no usable file name' : `, ${skipped} rows skipped: no usable file name`;
  return `${line}.`;
}

export function plannedNames(plan: readonly PlannedFile[], usable: readonly boolean[]): string {
  const names = plan.filter((_, index) => usable[index]).map((entry) => entry.filename);
  return names.slice(0, 5).join(', ') + (names.length > 5 ? ', …' : '');
}

export interface SeriesOutcome {
  readonly created: readonly { readonly filename: string; readonly createdPath: string }[];
  readonly failed: readonly { readonly filename: string; readonly error: string }[];
  readonly stopped: boolean;
}

export function seriesResultText(outcome: SeriesOutcome): string[] {
  const count = outcome.created.length;
  let head = count === 1 ? 'Created 1 file.' : `Created ${count} files.`;
  if (outcome.failed.length > 0) head += ` ${outcome.failed.length} could not be created:`;
  if (outcome.stopped) head += ' Stopped before the end of the table.';
  return [head, ...outcome.failed.map((entry) => `${entry.filename}: ${entry.error}`)];
}
