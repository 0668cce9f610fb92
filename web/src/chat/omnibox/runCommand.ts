// Running a slash command. The document commands, settings and the editor's find and go-to-line run
// here; the commands of features built elsewhere (the workspace search, templates, export, support)
// take effect once their feature registers its handler, and are offered only then.

import { EditorView } from '@codemirror/view';
import { openSearchPanel } from '@codemirror/search';
import { newDocument, openDocumentFlow } from '../../documents/api';
import { saveActive } from '../../saving/api';
import { openSettings } from '../../stores/openSettings';
import { SLASH_COMMANDS, type SlashCommand } from './slashCommands';

export type SlashHandler = (args: string) => void;

function editorView(): EditorView | null {
  const element = document.querySelector<HTMLElement>('.cm-editor');
  return element === null ? null : EditorView.findFromDOM(element);
}

/** The caret to the start of a line (clamped), the line in the middle of the view. */
export function goToLine(view: EditorView, line: number): void {
  const number = Math.min(Math.max(line, 1), view.state.doc.lines);
  const position = view.state.doc.line(number).from;
  view.dispatch({ selection: { anchor: position }, effects: EditorView.scrollIntoView(position, { y: 'center' }) });
  view.focus();
}

const handlers = new Map<string, SlashHandler>([
  ['new', () => void newDocument()],
  ['open', () => void openDocumentFlow().catch((error: unknown) => console.error('Failed to open document:', error))],
  ['save', () => saveActive()],
  ['settings', () => openSettings()],
  [
    'findhere',
    () => {
      const view = editorView();
      if (view !== null) openSearchPanel(view);
    },
  ],
  [
    'goto',
    (args) => {
      const text = args.trim();
      if (!/^[+-]?\d+$/.test(text)) return;
      const view = editorView();
      if (view !== null) goToLine(view, Number.parseInt(text, 10));
    },
  ],
]);

/** Registers the handler of a slash command; the answer removes it. */
export function registerSlashCommand(name: string, handler: SlashHandler): () => void {
  handlers.set(name, handler);
  return () => handlers.delete(name);
}

/** The commands that can run now. */
export const availableCommands = (): SlashCommand[] => SLASH_COMMANDS.filter((entry) => handlers.has(entry.name));

export function runSlashCommand(name: string, args: string): void {
  handlers.get(name)?.(args);
}
