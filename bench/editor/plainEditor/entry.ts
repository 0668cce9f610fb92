// CodeMirror 6 alone over a plain text (no language): the floor a keystroke in a CSV file is
// compared with. The caret goes to the end of a given line.
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

declare global {
  interface Window {
    startPlainEditor(text: string): void;
    /** Puts the caret at the end of line `line` (1-based), scrolls it into view and focuses the editor. */
    placePlainCaret(line: number): void;
  }
}

let plainView: EditorView | null = null;

window.startPlainEditor = (text: string) => {
  plainView = new EditorView({ state: EditorState.create({ doc: text }), parent: document.getElementById('host')! });
};

window.placePlainCaret = (line: number) => {
  const view = plainView;
  if (view === null) return;
  const pos = view.state.doc.line(Math.min(line, view.state.doc.lines)).to;
  view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  view.focus();
};
