// The files a relative link in a document may name, in the order they are tried.

import { findOwningRoot, isPathUnderRoot, parentFolder } from './roots';

const SCHEME = /^[A-Za-z0-9+.-]+:/;

function refusedStart(link: string): boolean {
  return link.startsWith('//') || link.startsWith('/') || link.startsWith('~');
}

/** Normalises an absolute path: drops empty and "." segments, ".." removes one; null above the top. */
export function normalizeAbsolutePath(path: string): string | null {
  const kept: string[] = [];
  for (const segment of path.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') {
      if (kept.length === 0) return null;
      kept.pop();
      continue;
    }
    kept.push(segment);
  }
  return `/${kept.join('/')}`;
}

/**
 * The candidate files of `link` written in the document at `documentPath`: relative to the document's
 * folder, then to its root, each kept only when it stays under that root. None for an empty link, a
 * link with a scheme, an absolute or home-relative link, or a document outside every root.
 */
export function linkTargetCandidates(link: string, documentPath: string, roots: readonly string[]): string[] {
  let text = link.trim();
  if (text === '' || SCHEME.test(text) || refusedStart(text)) return [];
  if (text.includes('%')) {
    try {
      text = decodeURIComponent(text);
    } catch {
      // An undecodable link is used as written.
    }
    if (refusedStart(text)) return [];
  }
  const root = findOwningRoot(documentPath, roots);
  if (root === null) return [];
  const candidates: string[] = [];
  for (const base of [parentFolder(documentPath), root]) {
    const normalized = normalizeAbsolutePath(`${base}/${text}`);
    if (normalized !== null && isPathUnderRoot(normalized, root) && !candidates.includes(normalized)) {
      candidates.push(normalized);
    }
  }
  return candidates;
}
