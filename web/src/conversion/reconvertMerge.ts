// Re-conversion keeps the copy's identity: the values of a few keys of the old front matter are
// written into the fresh conversion's front matter, line by line, without reformatting the rest.

import { buildFrontmatter, parseFrontmatterEntries, yamlTitleScalar, type FrontmatterEntry } from '../files/frontmatter';

/** The keys whose values survive a re-conversion. */
export const KEPT_KEYS = ['id', 'title', 'category'] as const;

const PLAIN_CANDIDATE = /^[A-Za-z0-9][A-Za-z0-9 _./-]*$/;

/**
 * A kept value as a YAML scalar. Text is written plain only when YAML reads that plain form back as
 * the same text ("null", "true", "no", "1.5" or a date would come back as something else); every other
 * text is a JSON string, which YAML reads as the same text. Numbers and booleans keep their type.
 */
export function keptValueScalar(value: string | number | boolean): string {
  if (typeof value !== 'string') return String(value);
  return PLAIN_CANDIDATE.test(value) && yamlTitleScalar(value) === value ? value : JSON.stringify(value);
}

/** The values of the kept keys that are set in a parsed front matter record. */
export function keptValues(frontmatter: unknown): Map<string, string | number | boolean> {
  const kept = new Map<string, string | number | boolean>();
  if (frontmatter === null || typeof frontmatter !== 'object') return kept;
  for (const key of KEPT_KEYS) {
    const value = (frontmatter as Record<string, unknown>)[key];
    if (typeof value === 'string' ? value !== '' : typeof value === 'number' || typeof value === 'boolean') kept.set(key, value as string | number | boolean);
  }
  return kept;
}

/**
 * The fresh front matter with each kept key set to its old value: the first entry of that key is
 * replaced whole (its continuation lines go with it, so the block still parses), or a new line goes
 * before the closing fence.
 */
export function mergeKeptFrontmatter(fresh: string | null | undefined, kept: ReadonlyMap<string, string | number | boolean>): string {
  const entries: FrontmatterEntry[] = fresh === null || fresh === undefined || fresh.trim() === '' ? [] : parseFrontmatterEntries(fresh);
  for (const [key, value] of kept) {
    const line: FrontmatterEntry = { key, lines: [`${key}: ${keptValueScalar(value)}`] };
    const at = entries.findIndex((entry) => entry.key === key);
    if (at === -1) entries.push(line);
    else entries[at] = line;
  }
  return buildFrontmatter(entries);
}
