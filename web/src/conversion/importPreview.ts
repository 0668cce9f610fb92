// The answer of a conversion for import, read defensively: a field of the wrong type counts as absent.

export interface ImportPreview {
  readonly title: string;
  readonly frontmatter: string;
  readonly content: string;
  readonly documentId: string | null;
  readonly suggestedTargetPath: string;
  readonly importId: string | null;
  readonly warnings: readonly string[];
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

export function readImportPreview(answer: unknown): ImportPreview {
  const record = answer !== null && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  return {
    title: text(record.title),
    frontmatter: text(record.frontmatter),
    content: text(record.content),
    documentId: textOrNull(record.document_id),
    suggestedTargetPath: text(record.suggested_target_path),
    importId: textOrNull(record.import_id),
    warnings: Array.isArray(record.warnings) ? record.warnings.filter((item): item is string => typeof item === 'string') : [],
  };
}

/** The Markdown text of a conversion: its front matter followed directly by its body. */
export const importMarkdown = (preview: ImportPreview): string => `${preview.frontmatter}${preview.content}`;
