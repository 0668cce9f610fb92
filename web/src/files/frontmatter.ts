// Front matter as text: splitting it from a document, rebuilding it, and the few edits the page makes
// by line (the title, copying, merging a pasted block). What the YAML means is the back end's; these
// functions only move lines, so they never reformat what they do not touch.

export interface SplitDocument {
  /** The block with both fences and a final newline, or null when the text has none. */
  readonly frontmatter: string | null;
  readonly body: string;
}

const FENCE = '---';
const isFence = (line: string) => line.replace(/\r$/, '') === FENCE;

/**
 * Splits a document. Front matter is present when the first line is "---" and a later line is exactly
 * "---"; the body is what follows the closing fence, less one leading newline.
 */
export function extractFrontmatter(text: string): SplitDocument {
  if (!text.startsWith(FENCE)) return { frontmatter: null, body: text };
  const lines = text.split('\n');
  if (!isFence(lines[0] ?? '')) return { frontmatter: null, body: text };
  for (let index = 1; index < lines.length; index += 1) {
    if (isFence(lines[index] ?? '')) {
      const frontmatter = `${lines.slice(0, index + 1).join('\n')}\n`;
      const rest = lines.slice(index + 1).join('\n');
      return { frontmatter, body: rest.startsWith('\n') ? rest.slice(1) : rest };
    }
  }
  return { frontmatter: null, body: text };
}

/** The document text: front matter, a newline and the body, or the body alone. */
export function combineFrontmatter(frontmatter: string | null | undefined, body: string): string {
  if (frontmatter === null || frontmatter === undefined || frontmatter === '') return body;
  return `${frontmatter}\n${body}`;
}

export interface FrontmatterEntry {
  /** The key, unquoted; null for a line that starts no key. */
  readonly key: string | null;
  readonly lines: readonly string[];
}

const KEY_LINE = /^(?:"((?:[^"\\]|\\.)*)"|'((?:[^']|'')*)'|([A-Za-z_][A-Za-z0-9_-]*))[ \t]*:/;

function lineKey(line: string): string | null {
  const match = KEY_LINE.exec(line);
  if (match === null) return null;
  if (match[1] !== undefined) return match[1].replace(/\\(.)/g, '$1');
  if (match[2] !== undefined) return match[2].replace(/''/g, "'");
  return match[3] ?? null;
}

const continuesEntry = (line: string) => line === '' || line.trim() === '' || /^[ \t]/.test(line) || line.startsWith('-') || line.startsWith('#');

/** The inner lines of a front-matter block (without its fences). */
function innerLines(frontmatter: string): string[] {
  const lines = frontmatter.replace(/\n$/, '').split('\n');
  if (lines.length >= 2 && isFence(lines[0] ?? '') && isFence(lines[lines.length - 1] ?? '')) {
    return lines.slice(1, -1);
  }
  return lines;
}

/**
 * The entries of a front-matter block: a key line opens an entry; an indented, empty, "-" or "#" line
 * continues it (and is dropped before the first entry); any other line is an entry without a key.
 */
export function parseFrontmatterEntries(frontmatter: string): FrontmatterEntry[] {
  const entries: { key: string | null; lines: string[] }[] = [];
  for (const line of innerLines(frontmatter)) {
    const key = lineKey(line);
    if (key !== null) {
      entries.push({ key, lines: [line] });
    } else if (continuesEntry(line)) {
      entries[entries.length - 1]?.lines.push(line);
    } else {
      entries.push({ key: null, lines: [line] });
    }
  }
  return entries;
}

/** Rebuilds a block from entries. */
export function buildFrontmatter(entries: readonly FrontmatterEntry[]): string {
  const lines = entries.flatMap((entry) => entry.lines);
  return `${FENCE}\n${lines.length > 0 ? `${lines.join('\n')}\n` : ''}${FENCE}\n`;
}

/** Whether any entry has a key. */
export function frontmatterHasEntries(frontmatter: string | null | undefined): boolean {
  if (frontmatter === null || frontmatter === undefined) return false;
  return parseFrontmatterEntries(frontmatter).some((entry) => entry.key !== null);
}

const PLAIN_UNSAFE_START = /^[ \-?[\]{}>|&*!%@`~+.0-9]/;
// YAML 1.1 readers also take y and n for booleans; quoting them costs nothing.
const YAML_WORDS = new Set(['true', 'false', 'yes', 'no', 'null', 'on', 'off', 'y', 'n']);

/** A title as a YAML scalar: plain where YAML reads it back as the same text, else a JSON string. */
export function yamlTitleScalar(title: string): string {
  const needsQuotes =
    title === '' ||
    /[:#"'\n\\]/.test(title) ||
    PLAIN_UNSAFE_START.test(title) ||
    title.endsWith(' ') ||
    YAML_WORDS.has(title.toLowerCase());
  return needsQuotes ? JSON.stringify(title) : title;
}

function withTitle(frontmatter: string | null | undefined, title: string, dropId: boolean): string {
  const entries = frontmatter === null || frontmatter === undefined ? [] : parseFrontmatterEntries(frontmatter);
  const titleEntry: FrontmatterEntry = { key: 'title', lines: [`title: ${yamlTitleScalar(title)}`] };
  const kept = entries.filter((entry) => !(dropId && entry.key === 'id'));
  const at = kept.findIndex((entry) => entry.key === 'title');
  const result = at === -1 ? [titleEntry, ...kept] : kept.map((entry, index) => (index === at ? titleEntry : entry));
  return buildFrontmatter(result);
}

/** The block with its title entry replaced by `title` (or put first when missing). */
export function frontmatterWithTitle(frontmatter: string | null | undefined, title: string): string {
  return withTitle(frontmatter, title, false);
}

/** The same for a copy of the document: the id entry is removed, so the copy gets its own. */
export function frontmatterForCopy(frontmatter: string | null | undefined, title: string): string {
  return withTitle(frontmatter, title, true);
}

/** Keys the page and the back end give a meaning to; a pasted block never brings them in. */
export const RESERVED_FRONTMATTER_KEYS: ReadonlySet<string> = new Set([
  'id', 'title', 'created', 'modified', 'tags', 'category', 'status', 'source', 'summary',
  'entities', 'related', 'parent', 'workflow', 'source_file', 'converted', 'ostrel',
]);

/** A custom property key: at most 64 characters, a letter or "_" first, then letters, digits, "_", "-". */
export function isValidCustomPropertyKey(key: string): boolean {
  return key.length <= 64 && /^[A-Za-z_][A-Za-z0-9_-]*$/.test(key);
}

/**
 * Adds the entries of a pasted block whose keys are not reserved and not yet in the target, before
 * the target's closing fence (or as a new block). Nothing to add leaves the target as it was.
 */
export function mergeFrontmatter(target: string | null | undefined, pasted: string | null | undefined): string | null {
  const current = target ?? null;
  if (pasted === null || pasted === undefined) return current;
  const existing = current === null ? [] : parseFrontmatterEntries(current);
  const taken = new Set(existing.map((entry) => entry.key).filter((key): key is string => key !== null));
  const added: FrontmatterEntry[] = [];
  for (const entry of parseFrontmatterEntries(pasted)) {
    if (entry.key === null || RESERVED_FRONTMATTER_KEYS.has(entry.key) || taken.has(entry.key)) continue;
    taken.add(entry.key);
    added.push(entry);
  }
  if (added.length === 0) return current;
  if (current === null) return buildFrontmatter(added);
  const inner = innerLines(current);
  return `${FENCE}\n${[...inner, ...added.flatMap((entry) => entry.lines)].join('\n')}\n${FENCE}\n`;
}

function unquoteScalar(text: string): string {
  const value = text.trim();
  if (value.length >= 2 && value.startsWith('"') && value.endsWith('"')) {
    try {
      return JSON.parse(value) as string;
    } catch {
      return value.slice(1, -1);
    }
  }
  if (value.length >= 2 && value.startsWith("'") && value.endsWith("'")) return value.slice(1, -1).replace(/''/g, "'");
  return value;
}

/**
 * The front matter as a record of its top-level one-line entries, for reading (the title, the id):
 * each key maps to its text with quotes removed; an entry whose value continues on further lines
 * maps to those lines as written. The back end owns what the YAML means; this never writes it.
 */
export function frontmatterRecord(frontmatter: string | null | undefined): Record<string, string> {
  const record: Record<string, string> = {};
  if (frontmatter === null || frontmatter === undefined) return record;
  for (const entry of parseFrontmatterEntries(frontmatter)) {
    if (entry.key === null || entry.key in record) continue;
    const first = entry.lines[0] ?? '';
    const value = first.slice(first.indexOf(':') + 1);
    record[entry.key] = entry.lines.length === 1 ? unquoteScalar(value) : entry.lines.slice(1).join('\n');
  }
  return record;
}
