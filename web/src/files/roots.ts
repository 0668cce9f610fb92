// Which paths lie under which workspace root. Paths compare exactly (POSIX file systems are case-sensitive).

function withoutTrailingSlash(root: string): string {
  return root.length > 1 ? root.replace(/\/+$/, '') : root;
}

/** Whether `path` is the root itself or lies below it; the root "/" holds every absolute path. */
export function isPathUnderRoot(path: string, root: string): boolean {
  const base = withoutTrailingSlash(root);
  if (base === '/') return path.startsWith('/');
  return path === base || path.startsWith(`${base}/`);
}

/** The longest root that holds `path`, or null. */
export function findOwningRoot(path: string, roots: readonly string[]): string | null {
  let best: string | null = null;
  for (const root of roots) {
    if (isPathUnderRoot(path, root) && (best === null || withoutTrailingSlash(root).length > withoutTrailingSlash(best).length)) {
      best = root;
    }
  }
  return best;
}

/** The path below `root`, without the root and one leading "/". */
export function pathRelativeToRoot(path: string, root: string): string {
  const base = withoutTrailingSlash(root);
  const rest = base === '/' ? path : path.slice(base.length);
  return rest.startsWith('/') ? rest.slice(1) : rest;
}

/** The folder that holds `path` ("/" for a path at the top). */
export function parentFolder(path: string): string {
  const slash = path.lastIndexOf('/');
  if (slash <= 0) return '/';
  return path.slice(0, slash);
}
