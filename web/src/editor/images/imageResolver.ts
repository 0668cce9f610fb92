// Where a picture's URL points: the files tried for it, in order, or why there are none. A picture is
// only read from inside the workspace root of its document (or, for an import that has no file yet,
// from that import's staging folder).

import { findOwningRoot, isPathUnderRoot } from '../../files/roots';

export const OUTSIDE_WORKSPACE = 'Image path is outside the workspace';

export type Resolution =
  | { readonly kind: 'files'; readonly candidates: readonly string[] }
  | { readonly kind: 'error'; readonly reason: string }
  /** Nothing is shown: the line keeps its source. */
  | { readonly kind: 'source' };

export interface ResolverContext {
  readonly hostPath: string | null;
  readonly roots: readonly string[] | null;
  /** For a draft: the import id of its entry, if any. */
  readonly importId: string | null;
  /** The application data folder with "/" separators and no trailing "/", once known. */
  readonly appDataPath: string | null;
}

const STAGED = /^assets\/(img-[0-9a-f]{12}\.(?:png|jpg|gif|webp))$/;

/** "." and ".." resolved in a "/"-separated path; null when ".." climbs above its start. */
export function normalisePath(path: string): string | null {
  const absolute = path.startsWith('/');
  const parts: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
      continue;
    }
    parts.push(part);
  }
  return (absolute ? '/' : '') + parts.join('/');
}

function folderOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash <= 0 ? path.slice(0, slash + 1) : path.slice(0, slash);
}

function refused(url: string): boolean {
  return url === '' || /^[a-z][a-z0-9+.-]*:/i.test(url) || url.startsWith('//') || url.startsWith('/') || url.startsWith('~') || url.startsWith('\\');
}

/** The URL as it names a file: percent-decoded when it holds "%"; null when any form is refused. */
function fileUrl(url: string): string | null {
  if (refused(url)) return null;
  if (!url.includes('%')) return url;
  let decoded: string;
  try {
    decoded = decodeURIComponent(url);
  } catch {
    return url;
  }
  return refused(decoded) || decoded.includes('\\') ? null : decoded;
}

export function resolveImage(url: string, context: ResolverContext): Resolution {
  const { hostPath } = context;
  if (hostPath === null) return { kind: 'source' };
  if (hostPath.startsWith('virtual://')) {
    if (context.importId === null || context.appDataPath === null) return { kind: 'source' };
    const staged = STAGED.exec(url);
    if (staged === null) return { kind: 'source' };
    return { kind: 'files', candidates: [`${context.appDataPath}/import-staging/${context.importId}/${staged[1]}`] };
  }
  if (hostPath.includes('://')) return { kind: 'source' };
  if (context.roots === null) return { kind: 'source' };
  const host = hostPath.replace(/\\/g, '/');
  const root = findOwningRoot(host, context.roots.map((r) => r.replace(/\\/g, '/')));
  const relative = fileUrl(url);
  if (root === null || relative === null) return { kind: 'error', reason: OUTSIDE_WORKSPACE };
  const candidates: string[] = [];
  for (const base of [folderOf(host), root]) {
    const joined = normalisePath(`${base.replace(/\/+$/, '')}/${relative}`);
    if (joined !== null && isPathUnderRoot(joined, root) && !candidates.includes(joined)) candidates.push(joined);
  }
  return candidates.length === 0 ? { kind: 'error', reason: OUTSIDE_WORKSPACE } : { kind: 'files', candidates };
}
