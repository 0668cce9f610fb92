// The template library's rules that need no back end: the order of a kind's templates, the texts of
// rows and badges, the default names, the text a template starts a document with, where new
// documents go, and the editor's working copy.

import { isPlaybookPath, PLAYBOOK_SUFFIX } from '../files/fileKinds';
import { newDraftFrontmatter, replaceTitleLine } from '../stores/virtualDocumentsStore';
import { findOwningRoot, parentFolder } from '../files/roots';
import type { TemplateDetail, TemplateInstance, TemplateKind, TemplateOutput, TemplateSummary } from './templateTypes';

export const ACTION_FAILED_TEXT = 'The template action did not complete.';
export const LIBRARY_UNAVAILABLE_TEXT = 'The template library could not be opened.';
export const UNREADABLE_MENU_TITLE = "The properties at the top of this template can't be read.";
export const UNREADABLE_PICKER_TITLE = "The properties at the top of this template can't be read. Open it from Settings to fix them.";
export const UNTITLED_TEMPLATE = 'Untitled template';

/** The error's own text, else the sentence for a template action that did not complete. */
export function actionErrorText(error: unknown): string {
  if (typeof error === 'string' && error.trim() !== '') return error;
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  return ACTION_FAILED_TEXT;
}

/** The templates of one kind: the user's first, then the built-in ones, each in the list's order. */
export function templatesOfKind(templates: readonly TemplateSummary[], kind: TemplateKind): TemplateSummary[] {
  const ofKind = templates.filter((template) => template.kind === kind);
  return [...ofKind.filter((template) => !template.builtin), ...ofKind.filter((template) => template.builtin)];
}

/** The document templates a menu shows (at most `limit`), and whether the limit cut the list. */
export function menuTemplates(templates: readonly TemplateSummary[], limit?: number): { readonly shown: TemplateSummary[]; readonly cut: boolean } {
  const documents = templatesOfKind(templates, 'document');
  if (limit === undefined || documents.length <= limit) return { shown: documents, cut: false };
  return { shown: documents.slice(0, limit), cut: true };
}

export interface RowBadge {
  readonly label: string;
  readonly variant: 'neutral' | 'danger';
  readonly title?: string;
}

/** A library row's badges: "Built-in", a document's output when it is not Markdown, "Needs fixing". */
export function rowBadges(template: TemplateSummary): RowBadge[] {
  const badges: RowBadge[] = [];
  if (template.builtin) badges.push({ label: 'Built-in', variant: 'neutral' });
  if (template.kind === 'document' && template.output !== 'md') badges.push({ label: template.output.toUpperCase(), variant: 'neutral' });
  if (template.metadata_error) badges.push({ label: 'Needs fixing', variant: 'danger', title: "The properties at the top of this file can't be read." });
  return badges;
}

/** The picker's detail line: "Built-in" and the description joined by " · ". */
export function pickerDetail(template: TemplateSummary): string {
  return [template.builtin ? 'Built-in' : '', template.description].filter((part) => part !== '').join(' · ');
}

const DISALLOWED_NAME_CHARACTERS = /[/\\:*?"<>|]/g;

/** A name made safe for a file: each disallowed character a space, spaces collapsed, "Untitled" when empty. */
export function safeFileStem(name: string): string {
  const stem = name.replace(DISALLOWED_NAME_CHARACTERS, ' ').replace(/ +/g, ' ').trim();
  return stem === '' ? 'Untitled' : stem;
}

/** The file name a fill of this template starts with. */
export function defaultTemplateFilename(name: string, kind: TemplateKind): string {
  return `${safeFileStem(name)}${kind === 'playbook' ? PLAYBOOK_SUFFIX : '.md'}`;
}

const firstLineIsFence = (body: string) => (body.split('\n', 1)[0] ?? '').replace(/\r$/, '') === '---';

/** The body as a new document's text: one that starts with its own "---" line gets a line break first. */
export function bodyForNewDocument(body: string): string {
  return firstLineIsFence(body) ? `\n${body}` : body;
}

/** The whole text a template starts: its extra front matter as a block and the body, or the body alone. */
export function instanceText(instance: Pick<TemplateInstance, 'extra_frontmatter' | 'body'>): string {
  const extra = instance.extra_frontmatter;
  if (extra.trim() !== '') return `---\n${extra.endsWith('\n') ? extra : `${extra}\n`}---\n\n${instance.body}`;
  return bodyForNewDocument(instance.body);
}

/** A draft's front matter: its title and a fresh id, then the template's extra lines. */
export function draftFrontmatter(title: string, extra: string, id?: string): string {
  const base = replaceTitleLine(newDraftFrontmatter(id), title);
  if (extra.trim() === '') return base;
  const lines = extra.endsWith('\n') ? extra : `${extra}\n`;
  return base.replace(/---\n$/, `${lines}---\n`);
}

/** The extension of a new document of a kind. */
export const kindExtension = (kind: TemplateKind): string => (kind === 'playbook' ? PLAYBOOK_SUFFIX : '.md');

/** Whether a fill dialog is needed: placeholders, or a document made as PDF or HTML. */
export const needsFillDialog = (kind: TemplateKind, output: TemplateOutput, hasPlaceholders: boolean): boolean =>
  hasPlaceholders || (kind === 'document' && output !== 'md');

/** A saved document becomes a playbook template when it is a playbook file or has the playbook extension. */
export function saveAsTemplateKind(path: string | null, extension: string | null): TemplateKind {
  if (path !== null && isPlaybookPath(path)) return 'playbook';
  return extension === PLAYBOOK_SUFFIX ? 'playbook' : 'document';
}

export const templateTitle = (title: string | null | undefined): string => (title === null || title === undefined || title.trim() === '' ? UNTITLED_TEMPLATE : title.trim());

/**
 * The folder new documents go into: the current file's folder when that file lies inside a
 * workspace root (a root at "/" keeps its slash), else none ("").
 */
export function folderForNewDocuments(currentPath: string | null, roots: readonly string[]): string {
  if (currentPath === null || currentPath.includes('://')) return '';
  if (findOwningRoot(currentPath, roots) === null) return '';
  return parentFolder(currentPath);
}

export interface WorkingCopy {
  readonly name: string;
  readonly description: string;
  readonly output: TemplateOutput;
  readonly body: string;
}

export const workingCopyOf = (template: Pick<TemplateDetail, 'name' | 'description' | 'output' | 'body'>): WorkingCopy => ({
  name: template.name,
  description: template.description,
  output: template.output,
  body: template.body,
});

export const isDirty = (copy: WorkingCopy, template: TemplateDetail): boolean => {
  const loaded = workingCopyOf(template);
  return copy.name !== loaded.name || copy.description !== loaded.description || copy.output !== loaded.output || copy.body !== loaded.body;
};

/** What a save sends: the description trimmed (none when blank), no output for a playbook. */
export function saveUpdate(copy: WorkingCopy, kind: TemplateKind): { name: string; description: string | null; output: TemplateOutput | null; body: string } {
  const description = copy.description.trim();
  return { name: copy.name, description: description === '' ? null : description, output: kind === 'playbook' ? null : copy.output, body: copy.body };
}

export interface RailPlaceholder {
  readonly name: string;
  readonly type: string;
  readonly count: number;
}

/** The text a placeholder's insert button puts at the cursor. */
export const placeholderToken = (name: string, type: string): string => (type === 'text' ? `{{${name}}}` : `{{${name}:${type}}}`);

/** A rail entry's details: its type (unless "text") and "× count" when it occurs more than once. */
export function railDetail(placeholder: RailPlaceholder): string {
  const parts: string[] = [];
  if (placeholder.type !== 'text') parts.push(placeholder.type);
  if (placeholder.count > 1) parts.push(`× ${placeholder.count}`);
  return parts.join(' · ');
}

/** The extracted placeholders as the rail shows them (a malformed answer shows none). */
export function readRailPlaceholders(answer: unknown): RailPlaceholder[] {
  if (!Array.isArray(answer)) return [];
  const list: RailPlaceholder[] = [];
  for (const item of answer) {
    const record = item as { name?: unknown; placeholderType?: unknown; occurrences?: unknown } | null;
    if (record === null || typeof record !== 'object' || typeof record.name !== 'string') continue;
    list.push({
      name: record.name,
      type: typeof record.placeholderType === 'string' ? record.placeholderType : 'text',
      count: Array.isArray(record.occurrences) ? record.occurrences.length : 1,
    });
  }
  return list;
}

export const KIND_LABELS: Readonly<Record<TemplateKind, string>> = { document: 'Document template', playbook: 'Playbook' };
export const OUTPUT_LABELS: Readonly<Record<TemplateOutput, string>> = { md: 'Markdown', pdf: 'PDF', html: 'HTML' };
