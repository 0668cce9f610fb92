// Where the Markdown syntax tree has code blocks (fenced or indented): list keys, formatting and the
// live rendering leave them alone.

import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { Tree } from '@lezer/common';

export const CODE_BLOCK_NODES: ReadonlySet<string> = new Set(['FencedCode', 'CodeBlock']);

/**
 * The tree up to `upTo`, parsing a little further when needed (50 ms at most). A tree that already
 * reaches `upTo` is taken as it is: the editor's parse context does not count what a stopped parse
 * of Markdown (with its nested languages) reached, so asking it to parse would read again from the
 * block the last edit touched, and a large table is one block, which the parser reads whole however
 * short the budget.
 */
export function treeUpTo(state: EditorState, upTo: number): Tree {
  const tree = syntaxTree(state);
  if (tree.length >= upTo) return tree;
  return ensureSyntaxTree(state, upTo, 50) ?? tree;
}

/** Whether `pos` lies inside a fenced or indented code block. */
export function isInCodeBlock(state: EditorState, pos: number): boolean {
  const tree = treeUpTo(state, Math.min(state.doc.length, pos + 1));
  for (const side of [1, -1] as const) {
    let node = tree.resolveInner(pos, side);
    for (;;) {
      if (CODE_BLOCK_NODES.has(node.name) && node.from <= pos && pos <= node.to) return true;
      if (node.parent === null) break;
      node = node.parent;
    }
  }
  return false;
}

/** Whether the range from..to overlaps a fenced or indented code block. */
export function overlapsCodeBlock(state: EditorState, from: number, to: number): boolean {
  const tree = treeUpTo(state, Math.min(state.doc.length, to + 1));
  let found = false;
  tree.iterate({
    from,
    to,
    enter: (node) => {
      if (found) return false;
      if (CODE_BLOCK_NODES.has(node.name) && node.from < Math.max(to, from + 1) && node.to > from) {
        found = true;
        return false;
      }
      return undefined;
    },
  });
  return found || isInCodeBlock(state, from);
}
