// CodeMirror 6 alone, for comparison: the Markdown language with fenced code highlighted by the same
// language list, line wrapping and the default highlight style, and nothing of the program's own.
// With `gfm` the Markdown language has its GFM extensions (tables, task lists, strike-through).
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

declare global {
  interface Window {
    startBareEditor(text: string, gfm?: boolean): void;
    /** Puts the caret right after the first occurrence of `needle` and focuses the editor. */
    placeBareCaret(needle: string): void;
  }
}

let bareView: EditorView | null = null;

window.startBareEditor = (text: string, gfm = false) => {
  const state = EditorState.create({
    doc: text,
    extensions: [markdown({ codeLanguages: languages, ...(gfm ? { base: markdownLanguage } : {}) }), syntaxHighlighting(defaultHighlightStyle), EditorView.lineWrapping],
  });
  bareView = new EditorView({ state, parent: document.getElementById('host')! });
};

window.placeBareCaret = (needle: string) => {
  const view = bareView;
  if (view === null) return;
  const at = view.state.doc.toString().indexOf(needle);
  const pos = at < 0 ? view.state.doc.length : at + needle.length;
  view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  view.focus();
};
