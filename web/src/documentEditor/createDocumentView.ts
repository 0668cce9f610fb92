// Making the view of a document: its extensions for the kind of file, and its state with the undo
// history carried over from the view it replaces (same revision) or kept with the tab's snapshot,
// when that history belongs to the very text loaded; otherwise a fresh state.

import { historyField } from '@codemirror/commands';
import type { LanguageSupport } from '@codemirror/language';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { EditorAppearance } from '../editor/settings/editorSettings';
import type { SchemeName } from '../editor/theme/highlightStyle';
import { installTextMetricsProbe } from '../editor/textMetricsProbe';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { csvLineEnds } from './documentText';
import { buildEditorExtensions, type EditorCallbacks, type EditorCompartments } from './editorExtensions';

/** A view's state as JSON with its undo history, to carry the history across a rebuild or a tab switch. */
export type StateJson = ReturnType<EditorState['toJSON']>;

/** The state of the view a rebuild replaced, with the revision it showed. */
export interface CarriedState {
  readonly revision: number;
  readonly json: StateJson;
}

export interface DocumentViewOptions {
  readonly filePath: string;
  readonly markdownDocument: boolean;
  readonly csvDocument: boolean;
  readonly appearance: EditorAppearance;
  readonly scheme: SchemeName;
  readonly placeholderText: string;
  readonly compartments: EditorCompartments;
  readonly language: LanguageSupport | null;
  readonly callbacks: EditorCallbacks;
  /** The text to show, of the document state's `revision`. */
  readonly content: string;
  readonly revision: number;
  readonly carried: CarriedState | null;
  readonly parent: HTMLElement;
}

const fromHistory = (saved: unknown, doc: string, extensions: Extension[]): EditorState | null => {
  if (saved === null || typeof saved !== 'object' || (saved as { doc?: unknown }).doc !== doc) return null;
  try {
    return EditorState.fromJSON(saved as StateJson, { extensions }, { history: historyField });
  } catch {
    return null;
  }
};

export function createDocumentView(options: DocumentViewOptions): EditorView {
  const { filePath, csvDocument, content, carried } = options;
  const extensions = buildEditorExtensions({
    markdown: options.markdownDocument,
    appearance: options.appearance,
    scheme: options.scheme,
    placeholderText: options.placeholderText,
    compartments: options.compartments,
    language: options.language,
    hostPath: filePath,
    hidden: csvDocument,
    callbacks: options.callbacks,
  });
  // A CSV file keeps its own line ends: the grid writes them and the file is saved with them.
  if (csvDocument) extensions.push(csvLineEnds(content));
  const state =
    (carried !== null && carried.revision === options.revision ? fromHistory(carried.json, content, extensions) : null) ??
    fromHistory(useTabSnapshotsStore.getState().getHistory(filePath), content, extensions) ??
    EditorState.create({ doc: content, extensions });
  // The editor holding a CSV file's text is never shown: kept out of the page, it measures nothing.
  const view = new EditorView({ state, parent: csvDocument ? undefined : options.parent });
  installTextMetricsProbe(view);
  return view;
}
