// Turning paths into labels, file names, rename targets and dialog filters. Folders are separated by
// "/" only: on this system a backslash is an ordinary character of a file name, so splitting on it
// would name another file.

import { isPlaybookPath, lastSegment, PLAYBOOK_SUFFIX } from './fileKinds';
import type { DialogFilter } from '../ipc/types';

/** The last segment of a path, the whole path when that is empty, "Untitled" for no path. */
export function getFileLabel(path: string | null | undefined): string {
  if (path === null || path === undefined || path === '') return 'Untitled';
  const name = lastSegment(path);
  return name === '' ? path : name;
}

export interface SplitName {
  readonly stem: string;
  /** With its dot (".md", ".playbook.md"), or "" for none. */
  readonly extension: string;
}

/**
 * Stem and extension of a file name; ".playbook.md" counts as one extension, and a name whose only dot
 * is its first character has none.
 */
export function splitFileName(name: string): SplitName {
  if (name.length > PLAYBOOK_SUFFIX.length && name.toLowerCase().endsWith(PLAYBOOK_SUFFIX)) {
    const cut = name.length - PLAYBOOK_SUFFIX.length;
    return { stem: name.slice(0, cut), extension: name.slice(cut) };
  }
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return { stem: name, extension: '' };
  return { stem: name.slice(0, dot), extension: name.slice(dot) };
}

export const getFileBasename = (path: string): string => splitFileName(lastSegment(path)).stem;
export const getFileExtension = (path: string): string => splitFileName(lastSegment(path)).extension;

/** A title for a file name: the stem for a playbook, else the name without its last extension. */
export function titleFromFileName(name: string): string {
  return splitFileName(name).stem;
}

export const MANUAL_ROOT = 'docs://';

/** The title of a manual tab: "Documentation" for the manual itself, else the article's name in words. */
export function manualTabTitle(path: string): string {
  const id = path.startsWith(MANUAL_ROOT) ? path.slice(MANUAL_ROOT.length).split('#')[0]! : path;
  if (id === '') return 'Documentation';
  const name = id.split('/').pop() ?? id;
  return name
    .split('-')
    .filter((word) => word !== '')
    .map((word) => word[0]!.toUpperCase() + word.slice(1))
    .join(' ');
}

/** The tooltip of a tab path. */
export function getFilePathTooltip(path: string | null | undefined): string {
  if (path === null || path === undefined || path === '') return '';
  if (path.startsWith('docs://')) return 'Built-in documentation';
  if (path.startsWith('settings://')) return 'Settings';
  if (path.startsWith('virtual://')) return 'Unsaved - not yet saved to disk';
  return path;
}

/** Whether two paths name the same file: paths are compared exactly, as the file system does. */
export function isSameFileLoose(a: string, b: string): boolean {
  return a === b;
}

/** The save dialog's filters for a file name: its own type first, then "All Files". */
export function saveDialogFiltersFor(fileName: string): DialogFilter[] {
  const dot = fileName.lastIndexOf('.');
  const extension = dot > 0 && dot < fileName.length - 1 ? fileName.slice(dot + 1).toLowerCase() : 'md';
  const name = extension === 'md' || extension === 'markdown' ? 'Markdown' : extension.toUpperCase();
  return [
    [name, [extension]],
    ['All Files', ['*']],
  ];
}

const hasExtension = (name: string) => name.lastIndexOf('.') > 0;

/**
 * The new path of a file renamed to `newName` in the same folder. An empty name leaves the path
 * unchanged; a name without an extension keeps the old one; a name with one is used as typed, except
 * that a playbook keeps its ".playbook.md" unless the new name ends in ".playbook" or a real
 * extension of letters.
 */
export function buildRenameTarget(path: string, newName: string): string {
  const name = newName.trim();
  if (name === '') return path;
  const slash = path.lastIndexOf('/');
  const folder = slash === -1 ? '' : path.slice(0, slash + 1);
  const oldExtension = splitFileName(lastSegment(path)).extension;
  const playbook = isPlaybookPath(path);
  const lower = name.toLowerCase();
  let fileName: string;
  if (lower.length > '.playbook'.length && lower.endsWith('.playbook') && (playbook || oldExtension.toLowerCase() === '.md')) {
    fileName = `${name}.md`;
  } else if (playbook && hasExtension(name) && !/^\.[A-Za-z]+$/.test(name.slice(name.lastIndexOf('.')))) {
    fileName = name.replace(/\.+$/, '') + oldExtension;
  } else if (hasExtension(name)) {
    fileName = name;
  } else {
    fileName = name + oldExtension;
  }
  return folder + fileName;
}

/** The file name for saving a draft named `name` with the draft's `extension` (".md" usually). */
export function buildVirtualSaveName(name: string, extension: string): string {
  const trimmed = name.trim();
  if (trimmed === '') return '';
  if (trimmed.toLowerCase().endsWith('.playbook') && extension === '.md') return `${trimmed}.md`;
  const dot = trimmed.lastIndexOf('.');
  if (dot > 0 && dot < trimmed.length - 1) return trimmed;
  return trimmed.replace(/\.$/, '') + extension;
}

/**
 * Why a typed file name cannot be used for a rename in the same folder, or null when it can. A name
 * with "/" (or a NUL) would move the file into another folder, and "." and ".." name folders.
 */
export function renameNameError(name: string): string | null {
  const trimmed = name.trim();
  if (trimmed === '') return null;
  if (trimmed.includes('/')) return 'A name cannot contain "/".';
  if (trimmed.includes('\0')) return 'A name cannot contain a NUL character.';
  if (trimmed === '.' || trimmed === '..') return `"${trimmed}" cannot be used as a name.`;
  return null;
}
