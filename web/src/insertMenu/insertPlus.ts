// The "+" button at the left of the caret's line (or "⋮" on a table line): it opens the insert
// menu at the caret. None without an empty selection, in a read-only editor, in code blocks or on
// calculation lines.

import { EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { INSERT_PLUS_EVENT } from '../editor/editorEvents';
import { isInCodeBlock } from '../editor/markdown/codeBlocks';
import { isCalculationLineAt } from '../calculations/api';
import { hasCustomWidths, hasUnescapedPipe, resetColumnWidths, tableAt } from '../tables/api';
import { openInsertMenu, useInsertMenuStore } from './insertMenuStore';

export const insertPlus = ViewPlugin.fromClass(
  class {
    private readonly button: HTMLButtonElement;

    constructor(private readonly view: EditorView) {
      this.button = document.createElement('button');
      this.button.type = 'button';
      this.button.className = 'cm-insert-plus';
      this.button.addEventListener('mousedown', (event) => event.preventDefault());
      this.button.addEventListener('click', () => this.open());
      view.dom.appendChild(this.button);
      this.place();
    }

    private tableLine(): boolean {
      const { state } = this.view;
      const head = state.selection.main.head;
      return tableAt(state, head) !== null && hasUnescapedPipe(state.doc.lineAt(head).text);
    }

    private open() {
      const { view } = this;
      const pos = view.state.selection.main.head;
      const table = this.tableLine();
      openInsertMenu(view, {
        pos,
        slashFrom: null,
        source: 'plus',
        tableContext: table,
        ...(table && hasCustomWidths(view, pos) ? { resetColumnWidths: () => resetColumnWidths(view, pos) } : {}),
      });
    }

    update(update: ViewUpdate) {
      if (update.docChanged || update.selectionSet || update.geometryChanged || update.focusChanged) this.place();
    }

    private place() {
      const { view, button } = this;
      view.requestMeasure({
        read: () => {
          const { state } = view;
          const { main } = state.selection;
          if (state.readOnly || !main.empty) return null;
          // A table line is not code: asking the tables first spares a parse up to the caret.
          const table = this.tableLine();
          if (isCalculationLineAt(state, main.head) || (!table && isInCodeBlock(state, main.head))) return null;
          const line = view.lineBlockAt(main.head);
          const coords = view.coordsAtPos(state.doc.lineAt(main.head).from, 1);
          const box = view.dom.getBoundingClientRect();
          if (coords === null) return null;
          return { top: coords.top - box.top + (coords.bottom - coords.top - 18) / 2, left: coords.left - box.left - 16.5 - 18, height: line.height, table };
        },
        write: (at) => {
          const was = `${button.hidden}:${button.style.top}:${button.style.left}`;
          this.show(at);
          if (`${button.hidden}:${button.style.top}:${button.style.left}` !== was) view.dom.dispatchEvent(new Event(INSERT_PLUS_EVENT));
        },
      });
    }

    // The section labels of the margin step aside from the button: they hear where it went.
    private show(at: { top: number; left: number; height: number; table: boolean } | null) {
      const { view, button } = this;
      button.hidden = at === null;
      if (at === null) return;
      button.style.top = `${at.top}px`;
      button.style.left = `${Math.max(0, at.left)}px`;
      // Written only when they change: a write per keystroke would make the editor's next read of the
      // layout (scrolling the caret into view) lay the page out again.
      const symbol = at.table ? '⋮' : '+';
      const label = at.table ? 'Table options' : 'Insert here';
      if (button.textContent !== symbol) button.textContent = symbol;
      if (button.getAttribute('aria-label') !== label) button.setAttribute('aria-label', label);
      button.classList.toggle('cm-insert-plus-table', at.table);
      button.classList.toggle('cm-insert-plus-open', useInsertMenuStore.getState().open?.view === view);
    }

    destroy() {
      this.button.remove();
    }
  },
);

export const insertPlusTheme = EditorView.baseTheme({
  '.cm-insert-plus': {
    position: 'absolute',
    width: '18px',
    height: '18px',
    padding: '0',
    lineHeight: '18px',
    textAlign: 'center',
    border: 'none',
    borderRadius: '4px',
    background: 'transparent',
    color: 'inherit',
    opacity: '0.35',
    cursor: 'pointer',
    zIndex: '2',
  },
  '.cm-insert-plus.cm-insert-plus-table': { opacity: '0.65' },
  '.cm-insert-plus:hover, .cm-insert-plus:focus-visible, .cm-insert-plus.cm-insert-plus-open': { opacity: '1' },
});
