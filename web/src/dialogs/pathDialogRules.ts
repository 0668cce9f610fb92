// The rules of the browser's path dialog: which folder a typed path lists, which entries it shows,
// and how Tab completes a typed name.

export type PathDialogKind = 'open' | 'save' | 'folder';

export interface PathDialogEntry {
  readonly name: string;
  readonly folder: boolean;
}

export interface PathDialogFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

/** The folder a typed path lists and the start of a name typed after it ("/a/b/no" -> "/a/b", "no"). */
export function splitTypedPath(typed: string): { folder: string; prefix: string } {
  const slash = typed.lastIndexOf('/');
  if (slash < 0) return { folder: '', prefix: typed };
  return { folder: slash === 0 ? '/' : typed.slice(0, slash), prefix: typed.slice(slash + 1) };
}

/** `folder` + "/" + `name` without doubling the root's slash. */
export function joinPath(folder: string, name: string): string {
  return folder.endsWith('/') ? `${folder}${name}` : `${folder}/${name}`;
}

/** The typed path as the answer: without a trailing slash (but "/" stays). */
export function answerPath(typed: string): string {
  const trimmed = typed.trim();
  return trimmed.length > 1 && trimmed.endsWith('/') ? trimmed.slice(0, -1) : trimmed;
}

function fileMatchesFilters(name: string, filters: readonly PathDialogFilter[]): boolean {
  if (filters.length === 0) return true;
  const lower = name.toLowerCase();
  return filters.some((filter) => filter.extensions.some((extension) => extension === '*' || lower.endsWith(`.${extension.toLowerCase()}`)));
}

/**
 * The entries shown for a listing: folders always, files only where the dialog opens or saves files
 * (and, with filters, only the matching ones); names beginning with the typed prefix (ignoring case);
 * hidden names only when the prefix itself begins with ".".
 */
export function visibleEntries(entries: readonly PathDialogEntry[], kind: PathDialogKind, prefix: string, filters: readonly PathDialogFilter[]): PathDialogEntry[] {
  const start = prefix.toLowerCase();
  return entries.filter((entry) => {
    if (entry.name.startsWith('.') && !prefix.startsWith('.')) return false;
    if (!entry.name.toLowerCase().startsWith(start)) return false;
    if (entry.folder) return true;
    return kind !== 'folder' && fileMatchesFilters(entry.name, filters);
  });
}

/**
 * What Tab makes of the typed path: the one matching entry in full (a folder with "/" after it), else
 * the longest start the matches share; unchanged when nothing matches.
 */
export function completeTypedPath(typed: string, matches: readonly PathDialogEntry[]): string {
  const { folder } = splitTypedPath(typed);
  if (folder === '' || matches.length === 0) return typed;
  const only = matches.length === 1 ? matches[0] : undefined;
  if (only !== undefined) return `${joinPath(folder, only.name)}${only.folder ? '/' : ''}`;
  let shared = matches[0]!.name;
  for (const entry of matches) {
    let length = 0;
    while (length < shared.length && length < entry.name.length && shared[length]!.toLowerCase() === entry.name[length]!.toLowerCase()) length += 1;
    shared = shared.slice(0, length);
  }
  const { prefix } = splitTypedPath(typed);
  // The part already typed keeps the user's letters; only the shared rest is added.
  return shared.length > prefix.length ? joinPath(folder, `${prefix}${shared.slice(prefix.length)}`) : typed;
}

/**
 * The typed path for a folder the user moved to (an entry, Home, Up): in a save dialog the file
 * name typed so far stays after the new folder, elsewhere the folder alone with its slash.
 */
export function pathInFolder(kind: PathDialogKind, folder: string, typed: string): string {
  const inside = folder.endsWith('/') ? folder : `${folder}/`;
  return kind === 'save' ? `${inside}${splitTypedPath(typed).prefix}` : inside;
}

/**
 * The start of a name the listing is narrowed to: what follows the last "/" of the typed path,
 * except in a save dialog whose name the user has not typed there (the proposed name, kept when
 * moving between folders), which lists the whole folder.
 */
export function listingPrefix(kind: PathDialogKind, typed: string, nameTyped: boolean): string {
  return kind === 'save' && !nameTyped ? '' : splitTypedPath(typed).prefix;
}
