// The editor's own small extensions that every file gets: the caret blinking rule, the active-line
// class, click to focus, and (for Markdown) pasting a whole document with its front matter.

import { EditorSelection, EditorState, RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { extractFrontmatter, frontmatterHasEntries } from '../files/frontmatter';

/** How long the caret stays drawn after a keystroke or a caret move before it blinks again: half a blink. */
const CARET_HOLD_MS = 600;

/**
 * While the caret moves (typing, arrows), its blink is held: the caret stays drawn, and blinks again
 * once the caret has rested for half a blink. The drawn cursor restarts its blink animation on every
 * move, and starting an animation costs the browser several style passes in the keystroke's frame,
 * enough to make a keystroke in a long document miss a frame; while moves come faster than half a
 * blink, the caret would be drawn all along anyway.
 */
const caretHold = ViewPlugin.fromClass(
  class {
    private m_timer: ReturnType<typeof setTimeout> | null = null;
    constructor(private readonly m_view: EditorView) {}
    update(update: ViewUpdate) {
      if (!update.transactions.some((tr) => tr.selection)) return;
      const scroller = this.m_view.scrollDOM;
      if (!scroller.classList.contains('cm-caret-held')) scroller.classList.add('cm-caret-held');
      if (this.m_timer !== null) clearTimeout(this.m_timer);
      this.m_timer = setTimeout(() => {
        this.m_timer = null;
        scroller.classList.remove('cm-caret-held');
      }, CARET_HOLD_MS);
    }
    destroy() {
      if (this.m_timer !== null) clearTimeout(this.m_timer);
    }
  },
);

/** The caret blinks six times and then stays; on a blank line it blinks without end. */
export function caretBlinking(): Extension {
  return [
    caretHold,
    EditorView.editorAttributes.compute(['doc', 'selection'], (state) => {
      const line = state.doc.lineAt(state.selection.main.head);
      const attributes: Record<string, string> = {};
      if (line.text.trim() === '') attributes['data-caret-empty-line'] = '';
      return attributes;
    }),
    // The selectors have the shape of the editor's own blink rule, which names the scroller and
    // the layer: a shorter one loses to it, and the caret would blink without end.
    EditorView.theme({
      '&.cm-focused > .cm-scroller > .cm-cursorLayer': { animationIterationCount: '6' },
      '&[data-caret-empty-line].cm-focused > .cm-scroller > .cm-cursorLayer': { animationIterationCount: 'infinite' },
      '&:not(.cm-focused) > .cm-scroller > .cm-cursorLayer': { animation: 'none' },
      '&.cm-insert-menu-open > .cm-scroller > .cm-cursorLayer': { animation: 'none', visibility: 'visible' },
      // The menu may hold the focus, and the editor draws its caret only while it has it.
      '&.cm-insert-menu-open > .cm-scroller > .cm-cursorLayer .cm-cursor': { display: 'block' },
      // Important, for the cursor layer names its animation in its own style attribute.
      '& > .cm-scroller.cm-caret-held > .cm-cursorLayer': { animation: 'none !important' },
    }),
  ];
}

const activeLineDecoration = Decoration.line({ class: 'cm-activeLine' });

function activeLines(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  let last = -1;
  for (const range of view.state.selection.ranges) {
    if (!range.empty) continue;
    const line = view.lineBlockAt(range.head);
    if (line.from > last) {
      builder.add(line.from, line.from, activeLineDecoration);
      last = line.from;
    }
  }
  return builder.finish();
}

/** `cm-activeLine` on every line that holds an empty selection range. */
export function activeLine(): Extension {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = activeLines(view);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.selectionSet || update.viewportChanged) this.decorations = activeLines(update.view);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}

const CONTROL_SELECTOR = 'button, [role="button"], input, textarea, select, a[href], label, summary';
const SELF_FOCUS_SELECTOR = '[contenteditable="plaintext-only"], [data-cm-self-focus]';

/** A plain press inside the text of an unfocused editor puts the caret there and focuses it. */
export function clickToFocus(): Extension {
  return EditorView.domEventHandlers({
    mousedown: (event, view) => {
      if (event.button !== 0 || event.detail !== 1 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return false;
      if (view.hasFocus) return false;
      const target = event.target instanceof Element ? event.target : null;
      if (target === null || !view.contentDOM.contains(target)) return false;
      if (target.closest(CONTROL_SELECTOR) !== null || target.closest(SELF_FOCUS_SELECTOR) !== null) return false;
      const { scrollTop, scrollLeft } = view.scrollDOM;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY }) ?? view.state.selection.main.head;
      view.dispatch({ selection: EditorSelection.cursor(pos), userEvent: 'select.pointer' });
      view.focus();
      view.scrollDOM.scrollTop = scrollTop;
      view.scrollDOM.scrollLeft = scrollLeft;
      event.preventDefault();
      return true;
    },
  });
}

/**
 * A paste that replaces text from the start of the document with text that begins with a front
 * matter inserts only the body; the front matter goes to `onFrontmatter`.
 */
export function pasteWholeDocument(onFrontmatter: (frontmatter: string) => void): Extension {
  return EditorState.transactionFilter.of((tr) => {
    if (!tr.isUserEvent('input.paste') || !tr.docChanged) return tr;
    const changes: { from: number; to: number; text: string }[] = [];
    tr.changes.iterChanges((from, to, _fromB, _toB, inserted) => changes.push({ from, to, text: inserted.toString() }));
    const only = changes.length === 1 ? changes[0] : undefined;
    if (only === undefined || only.from !== 0) return tr;
    const split = extractFrontmatter(only.text);
    if (split.frontmatter === null || !frontmatterHasEntries(split.frontmatter)) return tr;
    const frontmatter = split.frontmatter;
    queueMicrotask(() => onFrontmatter(frontmatter));
    return {
      changes: { from: only.from, to: only.to, insert: split.body },
      selection: EditorSelection.cursor(split.body.length),
      userEvent: 'input.paste',
      scrollIntoView: true,
    };
  });
}
