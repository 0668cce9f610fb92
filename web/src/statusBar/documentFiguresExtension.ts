// The editor's part of the status bar: the caret's line and column at every selection change, and
// the word count a moment after the text stops changing, counted again only in the pieces of the
// text that an edit made.

import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { countTextWords, useDocumentFigures } from './documentFigures';

const WORD_COUNT_DELAY_MS = 300;

function caret(view: EditorView): { cursorLine: number; cursorColumn: number } {
  const head = view.state.selection.main.head;
  const line = view.state.doc.lineAt(head);
  return { cursorLine: line.number, cursorColumn: head - line.from + 1 };
}

export function documentFigures(): Extension {
  return ViewPlugin.fromClass(
    class {
      private timer: ReturnType<typeof setTimeout> | undefined;
      private words: number;

      constructor(readonly view: EditorView) {
        this.words = countTextWords(view.state.doc);
        useDocumentFigures.getState().setFigures({ wordCount: this.words, ...caret(view) });
      }

      update(update: ViewUpdate) {
        if (update.docChanged) {
          clearTimeout(this.timer);
          this.timer = setTimeout(() => {
            this.words = countTextWords(this.view.state.doc);
            useDocumentFigures.getState().setFigures({ wordCount: this.words, ...caret(this.view) });
          }, WORD_COUNT_DELAY_MS);
        }
        if (update.selectionSet || update.docChanged) useDocumentFigures.getState().setFigures({ wordCount: this.words, ...caret(update.view) });
      }

      destroy() {
        clearTimeout(this.timer);
        useDocumentFigures.getState().clear();
      }
    },
  );
}
