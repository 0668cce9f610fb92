// The rules of the workspace search in the Explorer's box: its constants, the stored mode, the hits
// as the page reads them, file-name matches, the marked occurrences of a text hit and the plain
// excerpt of a semantic hit.

export const SEARCH_LIMIT = 30;
export const SEMANTIC_MIN_LENGTH = 5;
export const CONTENT_MIN_LENGTH = 2;
export const HITS_PAGE = 10;
export const SEARCH_DEBOUNCE_MS = 300;
export const SEMANTIC_STORAGE_KEY = 'ostrel:search-semantic';
const EXCERPT_LENGTH = 240;

export interface TextHit {
  readonly filePath: string;
  readonly fileName: string;
  readonly lineNumber: number;
  readonly lineContent: string;
}

export interface SemanticHit {
  readonly documentId: string;
  readonly chunkId: string;
  readonly filePath: string | null;
  readonly documentTitle: string;
  readonly sectionPath: string | null;
  readonly content: string;
  readonly startOffset: number | null;
  readonly endOffset: number | null;
}

export type SearchHit = ({ readonly kind: 'text' } & TextHit) | ({ readonly kind: 'semantic' } & SemanticHit);

/** The stored choice of mode: "false" means text; anything else, or nothing, means semantic. */
export function readStoredSemantic(storage: Pick<Storage, 'getItem'> | null): boolean {
  try {
    return storage?.getItem(SEMANTIC_STORAGE_KEY) !== 'false';
  } catch {
    return true;
  }
}

export function storeSemantic(storage: Pick<Storage, 'setItem'> | null, semantic: boolean): void {
  try {
    storage?.setItem(SEMANTIC_STORAGE_KEY, semantic ? 'true' : 'false');
  } catch {
    // A page without storage keeps the choice for this session only.
  }
}

type Fields = Record<string, unknown>;
const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const count = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/**
 * The lines `search_workspace_files` answers; malformed entries are left out. An answer whose last
 * element is `{ error: <sentence> }` failed after its first bytes were sent (the back end can then
 * no longer refuse the call): it throws that sentence, as a refusal would.
 */
export function readTextHits(answer: unknown): SearchHit[] {
  if (!Array.isArray(answer)) return [];
  const last: unknown = answer[answer.length - 1];
  if (last !== null && typeof last === 'object' && typeof (last as Fields).error === 'string' && !('filePath' in last))
    throw new Error((last as Fields).error as string);
  const hits: SearchHit[] = [];
  for (const entry of answer) {
    if (entry === null || typeof entry !== 'object') continue;
    const fields = entry as Fields;
    const filePath = text(fields.filePath);
    const lineNumber = count(fields.lineNumber);
    if (filePath === null || lineNumber === null) continue;
    hits.push({ kind: 'text', filePath, fileName: text(fields.fileName) ?? filePath.split('/').pop() ?? filePath, lineNumber, lineContent: text(fields.lineContent) ?? '' });
  }
  return hits;
}

/** The hits and the status `search_chunks` answers. */
export function readSemanticAnswer(answer: unknown): { hits: SearchHit[]; status: string | null } {
  const fields = answer !== null && typeof answer === 'object' ? (answer as Fields) : {};
  const results = Array.isArray(fields.results) ? fields.results : [];
  const hits: SearchHit[] = [];
  for (const entry of results) {
    if (entry === null || typeof entry !== 'object') continue;
    const hit = entry as Fields;
    const documentId = text(hit.documentId);
    if (documentId === null) continue;
    hits.push({
      kind: 'semantic',
      documentId,
      chunkId: String(hit.chunkId ?? ''),
      filePath: text(hit.filePath),
      documentTitle: text(hit.documentTitle) ?? '',
      sectionPath: text(hit.sectionPath),
      content: text(hit.content) ?? '',
      startOffset: count(hit.startOffset),
      endOffset: count(hit.endOffset),
    });
  }
  return { hits, status: text(fields.status) };
}

/** A file name without the extension of the note kinds. */
export function withoutNoteExtension(name: string): string {
  return name.replace(/\.(md|markdown|txt|csv)$/i, '');
}

export interface MarkedPart {
  readonly text: string;
  readonly marked: boolean;
}

const escapeRegExp = (value: string) => value.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The line cut into parts, every case-insensitive occurrence of `query` marked. */
export function markOccurrences(line: string, query: string): MarkedPart[] {
  const needle = query.trim();
  if (needle === '') return line === '' ? [] : [{ text: line, marked: false }];
  const pattern = new RegExp(escapeRegExp(needle), 'giu');
  const parts: MarkedPart[] = [];
  let last = 0;
  for (const match of line.matchAll(pattern)) {
    const at = match.index ?? 0;
    if (match[0] === '') break;
    if (at > last) parts.push({ text: line.slice(last, at), marked: false });
    parts.push({ text: match[0], marked: true });
    last = at + match[0].length;
  }
  if (last < line.length) parts.push({ text: line.slice(last), marked: false });
  return parts;
}

/** The passage of a semantic hit as plain text: Markdown marks removed, white space collapsed, 240 characters. */
export function plainExcerpt(content: string): string {
  const plain = content
    .split('\n')
    .map((line) => line.replace(/^\s*(?:#{1,6}\s+|>\s?|[-*+]\s+|\d+[.)]\s+)+/, ''))
    .join('\n')
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\*\*/g, '')
    .replace(/`/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  return Array.from(plain).slice(0, EXCERPT_LENGTH).join('');
}

const sectionHeadings = (sectionPath: string | null): string[] =>
  sectionPath === null ? [] : sectionPath.split(' > ').map((heading) => heading.trim()).filter((heading) => heading !== '');

/** The last heading of a hit's section path, or null. */
export function lastHeading(sectionPath: string | null): string | null {
  const headings = sectionHeadings(sectionPath);
  return headings.length === 0 ? null : headings[headings.length - 1]!;
}

/** A semantic hit's tooltip: the title and its headings joined by " › ". */
export function semanticTooltip(hit: Pick<SemanticHit, 'documentTitle' | 'sectionPath'>): string {
  return [hit.documentTitle, ...sectionHeadings(hit.sectionPath)].join(' › ');
}

export interface NamedFile {
  readonly path: string;
  readonly modifiedAt?: string;
}

/** Scanned files whose name holds the text (case-insensitive), then open files not among them. */
export function fileNameMatches(scanned: readonly NamedFile[], openFiles: readonly string[], typed: string): NamedFile[] {
  const needle = typed.trim().toLowerCase();
  if (needle === '') return [];
  const nameOf = (path: string) => (path.split('/').pop() ?? path).toLowerCase();
  const matches = scanned.filter((file) => nameOf(file.path).includes(needle));
  const seen = new Set(matches.map((file) => file.path));
  for (const path of openFiles) {
    if (seen.has(path) || path.includes('://')) continue;
    if (nameOf(path).includes(needle)) {
      matches.push({ path });
      seen.add(path);
    }
  }
  return matches;
}

/** Whether a semantic search can run for this query, else why not. */
export function semanticQueryTooShort(query: string): boolean {
  return Array.from(query.trim()).length < SEMANTIC_MIN_LENGTH;
}
