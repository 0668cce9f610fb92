// The label of the card that follows files dragged over the window.

import { lastSegment } from '../files/fileKinds';

/** A path that looks like a folder: its last segment has no dot after its first character. */
export function looksLikeFolder(path: string): boolean {
  return lastSegment(path.replace(/\/+$/, '')).lastIndexOf('.') <= 0;
}

export type DropZone = { readonly kind: 'explorer'; readonly targetFolder: string | null } | { readonly kind: 'editor' } | { readonly kind: 'none' };

export interface DragPreviewInput {
  readonly paths: readonly string[];
  readonly zone: DropZone;
  /** The workspace roots, or null while they are not loaded. */
  readonly roots: readonly string[] | null;
}

export interface DragPreview {
  readonly icon: 'folder' | 'paperclip';
  readonly name: string;
  readonly action: string | null;
}

const nameOf = (path: string) => lastSegment(path.replace(/\/+$/, '')) || path;

export function dragPreview({ paths, zone, roots }: DragPreviewInput): DragPreview {
  const folders = paths.filter(looksLikeFolder).length;
  const allFolders = paths.length > 0 && folders === paths.length;
  const someFolders = folders > 0;
  const icon = allFolders || (zone.kind === 'explorer' && someFolders) ? 'folder' : 'paperclip';
  const name = paths.length === 1 ? nameOf(paths[0]!) : `${paths.length} items`;
  let action: string | null = null;
  if (allFolders) action = '+ add to workspace';
  else if (zone.kind === 'explorer') {
    if (someFolders) action = '+ add & import';
    else if (zone.targetFolder !== null && zone.targetFolder !== '') action = `→ ${nameOf(zone.targetFolder)}`;
    else if (roots === null) action = '→ workspace';
    else if (roots.length === 0) action = 'add a workspace folder first';
    else if (roots.length === 1) action = `→ ${nameOf(roots[0]!)}`;
    else action = 'drop onto a folder';
  } else if (zone.kind === 'editor') action = someFolders ? '+ add & open' : '→ open';
  return { icon, name, action };
}
