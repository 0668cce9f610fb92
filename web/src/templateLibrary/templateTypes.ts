// The library's templates as the back end answers them, read defensively: a record without an id,
// a kind or a path is left out of a list rather than shown half.

export type TemplateKind = 'document' | 'playbook';
export type TemplateOutput = 'md' | 'pdf' | 'html';

export interface TemplateSummary {
  readonly id: string;
  readonly name: string;
  /** "" when the template has none. */
  readonly description: string;
  readonly kind: TemplateKind;
  readonly output: TemplateOutput;
  readonly builtin: boolean;
  /** The front matter of the file cannot be read. */
  readonly metadata_error: boolean;
  readonly path: string;
}

export interface TemplateDetail extends TemplateSummary {
  readonly body: string;
  /** The file's modification time the save must still find; null when the file system gave none. */
  readonly modified_ms: number | null;
}

/** A template made ready to become a new document. */
export interface TemplateInstance {
  readonly name: string;
  readonly kind: TemplateKind;
  readonly output: TemplateOutput;
  /** Front matter lines the new document gets; "" for none. */
  readonly extra_frontmatter: string;
  readonly body: string;
}

const isKind = (value: unknown): value is TemplateKind => value === 'document' || value === 'playbook';
const isOutput = (value: unknown): value is TemplateOutput => value === 'md' || value === 'pdf' || value === 'html';
const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function readTemplateSummary(value: unknown): TemplateSummary | null {
  if (value === null || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (typeof record.id !== 'string' || typeof record.path !== 'string' || !isKind(record.kind)) return null;
  return {
    id: record.id,
    name: typeof record.name === 'string' && record.name !== '' ? record.name : record.id,
    description: text(record.description),
    kind: record.kind,
    output: isOutput(record.output) ? record.output : 'md',
    builtin: record.builtin === true,
    metadata_error: record.metadata_error === true,
    path: record.path,
  };
}

export function readTemplateList(value: unknown): TemplateSummary[] {
  if (!Array.isArray(value)) return [];
  return value.map(readTemplateSummary).filter((template): template is TemplateSummary => template !== null);
}

export function readTemplateDetail(value: unknown): TemplateDetail | null {
  const summary = readTemplateSummary(value);
  if (summary === null) return null;
  const record = value as Record<string, unknown>;
  return { ...summary, body: text(record.body), modified_ms: typeof record.modified_ms === 'number' ? record.modified_ms : null };
}

export function readTemplateInstance(value: unknown): TemplateInstance | null {
  if (value === null || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (!isKind(record.kind)) return null;
  return {
    name: text(record.name),
    kind: record.kind,
    output: isOutput(record.output) ? record.output : 'md',
    extra_frontmatter: text(record.extra_frontmatter),
    body: text(record.body),
  };
}
