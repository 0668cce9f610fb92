// The Explorer panel as one flat list of rows (section headers, open files, recent documents, tree
// folders and files, outline sections, messages), so that the panel draws only the rows in view and
// stays quick with trees of thousands of files.

import type { TreeNode } from '../files/fileTree';
import type { OutlineEntry } from './explorerUiStore';

export type ExplorerRow =
  | { readonly kind: 'section'; readonly key: string; readonly title: string; readonly count: number | null; readonly open: boolean; readonly root: string | null; readonly unavailable: boolean }
  | { readonly kind: 'open-file'; readonly key: string; readonly path: string; readonly index: number }
  | { readonly kind: 'recent'; readonly key: string; readonly path: string; readonly name: string; readonly modifiedAt: string | null }
  | { readonly kind: 'message'; readonly key: string; readonly text: string }
  | { readonly kind: 'empty-roots'; readonly key: string }
  | { readonly kind: 'folder'; readonly key: string; readonly node: TreeNode; readonly depth: number; readonly root: string; readonly expanded: boolean }
  | { readonly kind: 'file'; readonly key: string; readonly node: TreeNode; readonly depth: number; readonly root: string; readonly outlineOpen: boolean }
  | { readonly kind: 'outline'; readonly key: string; readonly filePath: string; readonly entry: OutlineEntry; readonly depth: number };

export interface FlattenContext {
  readonly root: string;
  readonly isExpanded: (path: string) => boolean;
  readonly outlineOpen: (path: string) => boolean;
  /** The sections of an expanded Markdown file (the editor's for the active document). */
  readonly outlineOf: (path: string) => readonly OutlineEntry[] | undefined;
  readonly isMarkdown: (path: string) => boolean;
}

/** The visible rows of a tree: a folder's children only while it is expanded, a file's sections while its outline is. */
export function flattenTree(nodes: readonly TreeNode[], context: FlattenContext, depth = 0, out: ExplorerRow[] = []): ExplorerRow[] {
  for (const node of nodes) {
    if (node.type === 'folder') {
      const expanded = context.isExpanded(node.path);
      out.push({ kind: 'folder', key: `d:${node.path}`, node, depth, root: context.root, expanded });
      if (expanded) flattenTree(node.children, context, depth + 1, out);
      continue;
    }
    const outlineOpen = context.isMarkdown(node.path) && context.outlineOpen(node.path);
    out.push({ kind: 'file', key: `f:${node.path}`, node, depth, root: context.root, outlineOpen });
    if (!outlineOpen) continue;
    const entries = context.outlineOf(node.path) ?? [];
    entries.forEach((entry, index) => out.push({ kind: 'outline', key: `o:${node.path}#${index}`, filePath: node.path, entry, depth: depth + 1 }));
  }
  return out;
}

/** Indentation of a tree row: 16 px per level plus 8; a section row adds 8 px per heading level below 1. */
export function rowIndent(row: ExplorerRow): number {
  if (row.kind === 'folder' || row.kind === 'file') return row.depth * 16 + 8;
  if (row.kind === 'outline') return row.depth * 16 + 8 + Math.max(0, row.entry.level - 1) * 8;
  return 8;
}

export const ROW_HEIGHT = 26;
export const EMPTY_ROOTS_HEIGHT = 150;

export function rowHeight(row: ExplorerRow): number {
  return row.kind === 'empty-roots' ? EMPTY_ROOTS_HEIGHT : ROW_HEIGHT;
}

/** The top offset of each row and the total height. */
export function rowOffsets(rows: readonly ExplorerRow[]): { offsets: number[]; total: number } {
  const offsets: number[] = new Array<number>(rows.length);
  let total = 0;
  rows.forEach((row, index) => {
    offsets[index] = total;
    total += rowHeight(row);
  });
  return { offsets, total };
}

/** The index of the row at `y` (a binary search over the offsets). */
export function rowIndexAt(offsets: readonly number[], y: number): number {
  let low = 0;
  let high = offsets.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle]! <= y) low = middle;
    else high = middle - 1;
  }
  return Math.max(0, low);
}
