// The texts of the Explorer's indexing marks: the badge of a tree file and the semantic-search marker
// of an open document.

import { isPlaybookPath } from '../files/fileKinds';
import type { IndexStatus } from '../files/fileTree';

export const BADGE_TITLES: Readonly<Record<IndexStatus, string>> = {
  'not-indexed': 'Not indexed',
  pending: 'Indexing in progress',
  indexed: 'Indexing in progress',
  embedded: 'Indexed',
  error: 'Indexing error',
};

export interface MarkerFacts {
  readonly path: string;
  /** The file's own state, as its tree badge has it (null when it lies outside every root). */
  readonly state: IndexStatus | null;
  readonly inRoot: boolean;
  readonly rootIndexing: boolean;
}

/** The semantic-search marker's title of an open document, or null for an embedded one (no marker). */
export function semanticMarkerTitle(facts: MarkerFacts): string | null {
  if (isPlaybookPath(facts.path)) return 'Not in semantic search: playbooks are never indexed';
  if (facts.inRoot && !facts.rootIndexing) return 'Not in semantic search: indexing is off for this folder';
  if (!facts.inRoot) {
    if (facts.state === 'error') return 'Not in semantic search: indexing error';
    if (facts.state !== 'embedded') return 'Not in semantic search: outside your workspace folders (indexed while you chat with it)';
    return null;
  }
  switch (facts.state) {
    case 'embedded':
      return null;
    case 'error':
      return 'Not in semantic search: indexing error';
    case 'indexed':
      return 'Not in semantic search: indexing in progress';
    default:
      return 'Not in semantic search: not indexed yet';
  }
}
