// The playbooks the picker offers: playbook files of every workspace root, nearest to the document
// first, then the template library's playbooks, and a selected path that is not among them on top.

import { isPlaybookPath } from '../../files/fileKinds';

export interface LibraryEntry {
  readonly templateId: string;
  readonly name: string;
  readonly builtin: boolean;
}

export interface PlaybookEntry {
  readonly path: string;
  readonly fileName: string;
  readonly location: string;
  readonly library?: LibraryEntry;
}

export interface RootFiles {
  readonly root: string;
  readonly files: readonly string[];
}

const segments = (path: string) => path.split(/[\\/]/u).filter((part) => part !== '');
const lastSegment = (path: string) => segments(path).at(-1) ?? path;
const folderOf = (path: string) => segments(path).slice(0, -1);

function relativeTo(root: string, path: string): string {
  const rootParts = segments(root);
  return segments(path).slice(rootParts.length).join('/');
}

function isUnder(root: string, path: string): boolean {
  const rootParts = segments(root);
  const parts = segments(path);
  return parts.length > rootParts.length && rootParts.every((part, index) => parts[index] === part);
}

function sharedFolders(a: readonly string[], b: readonly string[]): number {
  let count = 0;
  while (count < a.length && count < b.length && a[count] === b[count]) count += 1;
  return count;
}

const byText = (a: string, b: string) => a.localeCompare(b);

/** Playbook files of the roots, each path once, the document's neighbours first. */
export function filePlaybooks(roots: readonly RootFiles[], documentPath: string | null): PlaybookEntry[] {
  const seen = new Set<string>();
  const entries: (PlaybookEntry & { readonly root: string })[] = [];
  for (const { root, files } of roots) {
    for (const path of files) {
      if (seen.has(path) || !isPlaybookPath(path)) continue;
      seen.add(path);
      entries.push({ root, path, fileName: lastSegment(path), location: `${lastSegment(root)}/${relativeTo(root, path)}` });
    }
  }
  const documentRoot = documentPath === null ? null : roots.find(({ root }) => isUnder(root, documentPath))?.root ?? null;
  const documentFolder = documentPath === null ? [] : folderOf(documentPath);
  const near = entries.filter((entry) => entry.root === documentRoot);
  const far = entries.filter((entry) => entry.root !== documentRoot);
  near.sort((a, b) => sharedFolders(folderOf(b.path), documentFolder) - sharedFolders(folderOf(a.path), documentFolder) || byText(a.fileName, b.fileName));
  far.sort((a, b) => byText(a.location, b.location) || byText(a.fileName, b.fileName));
  return [...near, ...far].map(({ root: _root, ...entry }) => entry);
}

export interface LibraryTemplate {
  readonly id: string;
  readonly name: string;
  readonly path: string;
  readonly builtin: boolean;
}

/** The listed files, then the library's playbooks (user ones, then built-in, each by name). */
export function withLibrary(files: readonly PlaybookEntry[], templates: readonly LibraryTemplate[]): PlaybookEntry[] {
  const listed = new Set(files.map((entry) => entry.path));
  const ordered = [...templates].sort((a, b) => Number(a.builtin) - Number(b.builtin) || byText(a.name, b.name));
  const library = ordered
    .filter((template) => !listed.has(template.path))
    .map((template) => ({
      path: template.path,
      fileName: lastSegment(template.path),
      location: `Document Templates/${template.id}`,
      library: { templateId: template.id, name: template.name, builtin: template.builtin },
    }));
  return [...files, ...library];
}

/** The list with a selected path that is not in it shown first. */
export function withSelection(entries: readonly PlaybookEntry[], selected: string | null): PlaybookEntry[] {
  if (selected === null || entries.some((entry) => entry.path === selected)) return [...entries];
  const folder = folderOf(selected).at(-1) ?? '';
  return [{ path: selected, fileName: lastSegment(selected), location: `${folder}/${lastSegment(selected)}` }, ...entries];
}

/** File names that more than one listed file has: those rows show their location. */
export function sharedFileNames(entries: readonly PlaybookEntry[]): Set<string> {
  const counts = new Map<string, number>();
  for (const entry of entries) if (entry.library === undefined) counts.set(entry.fileName, (counts.get(entry.fileName) ?? 0) + 1);
  return new Set([...counts].filter(([, count]) => count > 1).map(([name]) => name));
}
