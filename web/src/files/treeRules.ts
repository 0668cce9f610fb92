// The Explorer's rules for names, moves and reordering, kept apart from the views.

import { lastSegment } from './fileKinds';
import { isPathUnderRoot, parentFolder } from './roots';

export const MAX_FOLDER_NAME_LENGTH = 255;

/**
 * A new folder's name as typed, cleaned: trimmed, the characters < > : " / \ | ? * removed, runs of
 * white space made one space, at most 255 characters (by code point, so no character is cut in two).
 */
export function cleanFolderName(name: string): string {
  const cleaned = name
    .trim()
    .replace(/[<>:"/\\|?*]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  return [...cleaned].slice(0, MAX_FOLDER_NAME_LENGTH).join('').trim();
}

export interface MoveItem {
  readonly path: string;
  readonly type: 'file' | 'folder';
}

/**
 * Whether `item` may be dropped into the folder `target`: not onto itself, not into its own subtree
 * (a folder), and not into the folder that already holds it.
 */
export function isValidMove(item: MoveItem, target: string): boolean {
  if (target === item.path) return false;
  if (item.type === 'folder' && isPathUnderRoot(target, item.path)) return false;
  return parentFolder(item.path) !== target;
}

/** The path `item` gets in the folder `target`: the same name there. */
export function movedPath(item: MoveItem, target: string): string {
  return target.endsWith('/') ? `${target}${lastSegment(item.path)}` : `${target}/${lastSegment(item.path)}`;
}

/** After a folder moved from `from` to `to`: where `path` went (unchanged when it was not inside). */
export function pathAfterMove(path: string, from: string, to: string): string {
  if (path === from) return to;
  if (isPathUnderRoot(path, from)) return `${to}${path.slice(from.length)}`;
  return path;
}

/**
 * The index a dragged row lands at in a list without it: before the target row when the pointer is
 * in the target's upper half, after it otherwise, one less below the dragged row. Null when the
 * order would not change.
 */
export function reorderIndex(dragIndex: number, targetIndex: number, upperHalf: boolean): number | null {
  let index = upperHalf ? targetIndex : targetIndex + 1;
  if (index > dragIndex) index -= 1;
  return index === dragIndex ? null : index;
}

/** The list with the item at `from` moved to `to` (an index in the list without it). */
export function moveInList<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  if (item === undefined) return [...list];
  next.splice(Math.max(0, Math.min(to, next.length)), 0, item);
  return next;
}

/** A root's display name: its last path segment, the whole path for "/". */
export function rootName(root: string): string {
  const trimmed = root.length > 1 ? root.replace(/\/+$/, '') : root;
  return lastSegment(trimmed) || trimmed;
}

/** "1 open file is now outside your workspace", or the count followed by " open files …". */
export function outsideWorkspaceMessage(count: number): string {
  return count === 1 ? '1 open file is now outside your workspace' : `${count} open files are now outside your workspace`;
}

/** The section the caret is in: the last one whose range holds it, else the one that ends last. */
export function caretSection<T extends { readonly from: number; readonly end: number }>(sections: readonly T[], caret: number): T | null {
  let found: T | null = null;
  for (const section of sections) if (section.from <= caret && caret <= section.end) found = section;
  if (found !== null) return found;
  let last: T | null = null;
  for (const section of sections) if (caret > section.end && (last === null || section.end >= last.end)) last = section;
  return last;
}

/** A file's modification time as a short local date, or null when there is none to show. */
export function formatDate(value: unknown): string | null {
  if (typeof value !== 'string' || value === '') return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date.toLocaleDateString();
}
