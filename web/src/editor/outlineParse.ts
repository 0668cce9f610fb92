// The document's full outline without forcing the editor's own parse to the end of a large text. The
// editor's parse also looks for code languages inside fenced blocks, and that scan walks long flat
// nodes (the rows of a large table) again for each of them; headings only need the Markdown blocks.
// So the outline parses the blocks alone, with the same block extensions as the editor's language,
// in short slices between frames, and stops as soon as the text it parses is no longer current.

import { syntaxTreeAvailable, syntaxTree } from '@codemirror/language';
import type { EditorState, Text } from '@codemirror/state';
import { parser, Strikethrough, Table, TaskList } from '@lezer/markdown';
import { headingsField, headingsFromTree, type Heading } from './headings';

const blockParser = parser.configure([Strikethrough, TaskList, Table]);

/** How long one slice of the outline's parse may hold the window's thread. */
const SLICE_MS = 8;

export interface OutlineRun {
  /** Stops the parse; `onComplete` is then never called. */
  cancel(): void;
}

/**
 * The headings of the whole text: given at once when the editor's tree already covers it, otherwise the
 * headings known so far are given at once and the complete ones once the parse reaches the end (while
 * `current()` is still the parsed text).
 */
export function outlineOf(
  state: EditorState,
  current: () => Text | null,
  onHeadings: (headings: readonly Heading[], complete: boolean) => void,
): OutlineRun {
  if (syntaxTreeAvailable(state, state.doc.length)) {
    onHeadings(headingsFromTree(state, syntaxTree(state)), true);
    return { cancel: () => undefined };
  }
  onHeadings(state.field(headingsField, false) ?? [], false);
  const parse = blockParser.startParse(state.doc.toString());
  let timer: ReturnType<typeof setTimeout> | null = null;
  const step = () => {
    timer = null;
    if (current() !== state.doc) return;
    const started = performance.now();
    while (performance.now() - started < SLICE_MS) {
      const tree = parse.advance();
      if (tree !== null) {
        onHeadings(headingsFromTree(state, tree), true);
        return;
      }
    }
    timer = setTimeout(step, 0);
  };
  timer = setTimeout(step, 0);
  return {
    cancel: () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
