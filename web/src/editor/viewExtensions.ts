// The editor's own small extensions that every file gets: the caret blinking rule, the active-line
// class, click to focus, and (for Markdown) pasting a whole document with its front matter.

import { EditorSelection, EditorState, RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { extractFrontmatter, frontmatterHasEntries } from '../files/frontmatter';

/** The caret blinks six times and then stays; on a blank line it blinks without end. */
export function caretBlinking(): Extension {
  return [
    EditorView.editorAttributes.compute(['doc', 'selection'], (state) => {
      const line = state.doc.lineAt(state.selection.main.head);
      const attributes: Record<string, string> = {};
      if (line.text.trim() === '') attributes['data-caret-empty-line'] = '';
      return attributes;
    }),
    EditorView.theme({
      '&.cm-focused .cm-cursorLayer': { animationIterationCount: '6' },
      '&[data-caret-empty-line].cm-focused .cm-cursorLayer': { animationIterationCount: 'infinite' },
      '&:not(.cm-focused) .cm-cursorLayer': { animation: 'none' },
      '&.cm-insert-menu-open .cm-cursorLayer': { animation: 'none', visibility: 'visible' },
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
