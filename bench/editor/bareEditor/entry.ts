// CodeMirror 6 alone, for comparison: the Markdown language with fenced code highlighted by the same
// language list, line wrapping and the default highlight style, and nothing of the program's own.
import { markdown } from '@codemirror/lang-markdown';
import { defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

declare global {
  interface Window {
    startBareEditor(text: string): void;
  }
}

window.startBareEditor = (text: string) => {
  const state = EditorState.create({
    doc: text,
    extensions: [markdown({ codeLanguages: languages }), syntaxHighlighting(defaultHighlightStyle), EditorView.lineWrapping],
  });
  new EditorView({ state, parent: document.getElementById('host')! });
};
