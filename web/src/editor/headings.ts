// The headings of a Markdown document (ATX headings, in document order), kept as an editor state
// field from the incremental syntax tree (moved with each edit, walked again once typing pauses),
// and the full outline computed with a time budget.

import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { StateEffect, StateField, type ChangeDesc, type EditorState, type Text } from '@codemirror/state';
import { EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import type { DocumentSection } from '../stores/currentDocumentStore';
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

// The blocks a heading can stand in. Every other node (paragraphs, tables, code, inline content)
// holds none, so the walk does not enter it: the field runs on every keystroke, and a document of
// 1 MB has far more inline nodes than blocks.
const HEADING_CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

/** The last walk of each tree, with its text: the outline reads the very tree the field's refresh walked a moment before. */
const walks = new WeakMap<Tree, { readonly doc: Text; readonly headings: readonly Heading[] }>();

/** The headings the tree knows. */
export function headingsFromTree(state: EditorState, tree: Tree): readonly Heading[] {
  const walked = walks.get(tree);
  if (walked !== undefined && walked.doc === state.doc) return walked.headings;
  const headings = walkHeadings(state, tree);
  walks.set(tree, { doc: state.doc, headings });
  return headings;
}

function walkHeadings(state: EditorState, tree: Tree): Heading[] {
  const found: { from: number; to: number; level: number; title: string }[] = [];
  tree.iterate({
    enter: (node) => {
      const match = ATX.exec(node.name);
      if (match === null) return HEADING_CONTAINERS.has(node.name) ? undefined : false;
      const line = state.doc.lineAt(node.from);
      found.push({ from: line.from, to: line.to, level: Number(match[1]), title: headingTitle(line.text) });
      return false;
    },
  });
  const anchors = assignAnchors(found.map((heading) => heading.title));
  return found.map((heading, index) => ({ ...heading, anchor: anchors[index] ?? 'section', sectionName: heading.title }));
}

/** Replaces the field's headings with a fresh walk of the tree. */
const refreshedHeadings = StateEffect.define<readonly Heading[]>();

/** The index of the first heading that ends at or after `pos` (headings are in document order). */
export function firstHeadingFrom(headings: readonly Heading[], pos: number): number {
  let low = 0;
  let high = headings.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (headings[middle]!.to < pos) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The headings that start within from..to (both ends included). */
export function headingsWithin(headings: readonly Heading[], from: number, to: number): readonly Heading[] {
  let end = firstHeadingFrom(headings, from);
  while (end < headings.length && headings[end]!.from < from) end += 1;
  const start = end;
  while (end < headings.length && headings[end]!.from <= to) end += 1;
  return headings.slice(start, end);
}

/** The last heading that starts at or before `pos`. */
export function headingAtOrBefore(headings: readonly Heading[], pos: number): Heading | undefined {
  let low = 0;
  let high = headings.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (headings[middle]!.from <= pos) low = middle + 1;
    else high = middle;
  }
  return headings[low - 1];
}

/**
 * The headings moved through an edit: positions follow the text until the next walk (the same list
 * when none moved). Only the headings from the edit's first change on can move; those before it
 * are kept as they are, so typing near the end of a long note maps next to nothing.
 */
export function mapHeadings(headings: readonly Heading[], changes: ChangeDesc): readonly Heading[] {
  let first = Number.POSITIVE_INFINITY;
  changes.iterChangedRanges((fromA) => {
    if (fromA < first) first = fromA;
  });
  const start = firstHeadingFrom(headings, first);
  let next: Heading[] | null = null;
  for (let index = start; index < headings.length; index += 1) {
    const heading = headings[index]!;
    const from = changes.mapPos(heading.from, 1);
    const to = changes.mapPos(heading.to, 1);
    if (from === heading.from && to === heading.to) {
      if (next !== null) next.push(heading);
      continue;
    }
    next ??= headings.slice(0, index);
    next.push({ ...heading, from, to });
  }
  return next ?? headings;
}

// A walk of the whole tree costs milliseconds in a large document, too much for every keystroke:
// an edit only moves the known headings, and the walk runs once the text and the parse have been
// still for a moment.
const REFRESH_DELAY_MS = 120;

const headingsRefresh = ViewPlugin.fromClass(
  class {
    private m_timer: ReturnType<typeof setTimeout> | null = null;

    constructor(private readonly m_view: EditorView) {}

    update(update: ViewUpdate): void {
      if (update.docChanged || syntaxTree(update.startState) !== syntaxTree(update.state)) this.schedule();
    }

    destroy(): void {
      if (this.m_timer !== null) clearTimeout(this.m_timer);
    }

    private schedule(): void {
      if (this.m_timer !== null) clearTimeout(this.m_timer);
      this.m_timer = setTimeout(() => {
        this.m_timer = null;
        const state = this.m_view.state;
        const fresh = headingsFromTree(state, syntaxTree(state));
        if (!sameHeadings(fresh, state.field(headingsField, false) ?? [])) this.m_view.dispatch({ effects: refreshedHeadings.of(fresh) });
      }, REFRESH_DELAY_MS);
    }
  },
);

function sameHeadings(a: readonly Heading[], b: readonly Heading[]): boolean {
  return (
    a.length === b.length &&
    a.every((heading, index) => {
      const other = b[index]!;
      return heading.from === other.from && heading.to === other.to && heading.level === other.level && heading.anchor === other.anchor && heading.title === other.title;
    })
  );
}

export const headingsField = StateField.define<readonly Heading[]>({
  create: (state) => headingsFromTree(state, syntaxTree(state)),
  update: (headings, tr) => {
    for (const effect of tr.effects) if (effect.is(refreshedHeadings)) return effect.value;
    return tr.docChanged ? mapHeadings(headings, tr.changes) : headings;
  },
  provide: () => headingsRefresh,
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
  // One pass from the end: `nextAtLevel[l]` is where the nearest later heading of level l starts.
  const ends = new Array<number>(headings.length);
  const nextAtLevel = new Array<number>(7).fill(textLength);
  for (let index = headings.length - 1; index >= 0; index -= 1) {
    const heading = headings[index]!;
    let end = textLength;
    for (let level = 1; level <= heading.level; level += 1) end = Math.min(end, nextAtLevel[level]!);
    ends[index] = end;
    nextAtLevel[heading.level] = heading.from;
  }
  return headings.map((heading, index) => ({
    number: heading.anchor,
    level: heading.level,
    title: heading.title,
    from: heading.from,
    end: ends[index]!,
  }));
}
