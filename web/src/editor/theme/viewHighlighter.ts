// The syntax colours of the text in view, drawn as CodeMirror's own highlighter draws them but
// without walking the whole tree. CodeMirror's highlighter walks the tree from its top for every
// visible range, stepping over each block before the range one by one; a long note has thousands of
// blocks, and each table drawn as a widget cuts the view into one more range, so a keystroke near the
// end of a 1 MB note walked the whole tree four times. Here each range is highlighted in a window of
// the tree: the top node with only the blocks that reach into the range, found through the tree's
// balancing nodes by position, so a keystroke's highlighting costs what the view holds.

import { syntaxTree, type HighlightStyle } from '@codemirror/language';
import { Prec, RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { Tree, type TreeBuffer } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';

/** The first index in `positions`/`children` whose child ends after `pos` (children are in order). */
function firstReaching(tree: Tree, pos: number): number {
  let low = 0;
  let high = tree.children.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tree.positions[middle]! + tree.children[middle]!.length <= pos) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * `tree` with only the children that reach into from..to (anonymous balancing nodes opened): the
 * same top node, so that highlighting from..to in it gives what highlighting the whole tree does.
 */
export function treeWindow(tree: Tree, from: number, to: number): Tree {
  const children: (Tree | TreeBuffer)[] = [];
  const positions: number[] = [];
  const collect = (node: Tree, offset: number) => {
    for (let index = firstReaching(node, from - offset); index < node.children.length; index += 1) {
      const child = node.children[index]!;
      const start = offset + node.positions[index]!;
      if (start >= to) break;
      if (child instanceof Tree && child.type.isAnonymous && child.propValues.length === 0) collect(child, start);
      else {
        children.push(child);
        positions.push(start);
      }
    }
  };
  collect(tree, 0);
  return new Tree(tree.type, children, positions, tree.length, tree.propValues);
}

/** Highlights `tree`'s text in each of `ranges` with `style`, as marks. */
export function highlightMarks(tree: Tree, style: HighlightStyle, ranges: readonly { from: number; to: number }[], markCache: Record<string, Decoration>): DecorationSet {
  if (tree.length === 0) return Decoration.none;
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of ranges) {
    highlightTree(treeWindow(tree, from, to), style, (start, end, classes) => builder.add(start, end, (markCache[classes] ??= Decoration.mark({ class: classes }))), from, to);
  }
  return builder.finish();
}

/** The highlighting of the view's text with `style`, redrawn on the same occasions as CodeMirror's own. */
export function viewHighlighting(style: HighlightStyle): Extension {
  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      private m_tree: Tree;
      private m_decoratedTo: number;
      private readonly m_marks: Record<string, Decoration> = Object.create(null) as Record<string, Decoration>;

      constructor(view: EditorView) {
        this.m_tree = syntaxTree(view.state);
        this.decorations = highlightMarks(this.m_tree, style, view.visibleRanges, this.m_marks);
        this.m_decoratedTo = view.viewport.to;
      }

      update(update: ViewUpdate): void {
        const tree = syntaxTree(update.state);
        const { viewport } = update.view;
        const decoratedTo = update.changes.mapPos(this.m_decoratedTo, 1);
        // While the parse has not reached the end of the view, the marks drawn move with the text.
        if (tree.length < viewport.to && tree.type === this.m_tree.type && decoratedTo >= viewport.to) {
          this.decorations = this.decorations.map(update.changes);
          this.m_decoratedTo = decoratedTo;
        } else if (tree !== this.m_tree || update.viewportChanged) {
          this.m_tree = tree;
          this.decorations = highlightMarks(tree, style, update.view.visibleRanges, this.m_marks);
          this.m_decoratedTo = viewport.to;
        }
      }
    },
    { decorations: (value) => value.decorations },
  );
  return [Prec.high(plugin), style.module === null ? [] : EditorView.styleModule.of(style.module)];
}
