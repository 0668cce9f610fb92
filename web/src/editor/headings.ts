// The headings of a Markdown document (ATX headings, in document order), kept as an editor state
// field from the incremental syntax tree, and the full outline computed with a time budget.

import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { StateField, type EditorState } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import type { DocumentSection } from '../documents/currentDocumentStore';
import { assignAnchors, headingTitle } from './headingAnchors';

export interface Heading {
  readonly from: number;
  readonly to: number;
  readonly level: number;
  readonly anchor: string;
  readonly title: string;
  readonly sectionName: string;
}

const ATX = /^ATXHeading([1-6])$/;

/** The headings the tree knows. */
export function headingsFromTree(state: EditorState, tree: Tree): Heading[] {
  const found: { from: number; to: number; level: number; title: string }[] = [];
  tree.iterate({
    enter: (node) => {
      const match = ATX.exec(node.name);
      if (match === null) return node.name === 'FencedCode' || node.name === 'CodeBlock' ? false : undefined;
      const line = state.doc.lineAt(node.from);
      found.push({ from: line.from, to: line.to, level: Number(match[1]), title: headingTitle(line.text) });
      return false;
    },
  });
  const anchors = assignAnchors(found.map((heading) => heading.title));
  return found.map((heading, index) => ({ ...heading, anchor: anchors[index] ?? 'section', sectionName: heading.title }));
}

export const headingsField = StateField.define<readonly Heading[]>({
  create: (state) => headingsFromTree(state, syntaxTree(state)),
  update: (headings, tr) => (tr.docChanged || syntaxTree(tr.startState) !== syntaxTree(tr.state) ? headingsFromTree(tr.state, syntaxTree(tr.state)) : headings),
});

export interface FullOutline {
  readonly headings: readonly Heading[];
  /** False when the parse did not reach the end within the budget (the field's headings are used). */
  readonly complete: boolean;
}

/** The headings of the whole text, parsing for at most `budgetMs`. */
export function fullOutline(state: EditorState, budgetMs = 150): FullOutline {
  const tree = ensureSyntaxTree(state, state.doc.length, budgetMs);
  if (tree !== null) return { headings: headingsFromTree(state, tree), complete: true };
  return { headings: state.field(headingsField, false) ?? [], complete: false };
}

/** The outline as the current-document store keeps it: each section ends where a same-or-higher heading starts. */
export function sectionsOf(headings: readonly Heading[], textLength: number): DocumentSection[] {
  return headings.map((heading, index) => {
    const next = headings.slice(index + 1).find((later) => later.level <= heading.level);
    return { number: heading.anchor, level: heading.level, title: heading.title, from: heading.from, end: next?.from ?? textLength };
  });
}
