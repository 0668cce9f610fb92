// Handing a model's mutations to the document they are for. When the editor shows the document, an
// empty text takes them at once and any other stages them for review; when it does not, they wait
// (the newest per document) until the editor shows that document.
//
// The editor reports the document it shows with `showEditor`, and calls `editorShowsDocument` once
// the document's text is loaded so that waiting mutations are staged (or, for an empty document,
// applied on the next frame).

import type { EditorView } from '@codemirror/view';
import { registerSessionRekey } from '../stores/sessionRekey';
import { applyEditsToView, applyMutations } from './editorOperations';
import { stagedEditsStore, type StagedEditsStore } from './stagedEditsStore';
import type { EditSource, Mutation } from './types';

/** Called with the set id once mutations are staged ("" when they were applied without review). */
export type StagedListener = (setId: string) => void;

interface ShownEditor {
  readonly documentId: string;
  readonly view: EditorView;
}

let shown: ShownEditor | null = null;
const waiting = new Map<string, StagedListener | undefined>();

/** Records the editor showing `documentId`; the answer forgets it again when it is still the one shown. */
export function showEditor(documentId: string, view: EditorView): () => void {
  const entry = { documentId, view };
  shown = entry;
  return () => {
    if (shown === entry) shown = null;
  };
}

/** The editor view showing `documentId`, when one does. */
export function shownEditorFor(documentId: string): EditorView | null {
  return shown !== null && shown.documentId === documentId ? shown.view : null;
}

/**
 * Hands mutations to a document. Answers the set id when they were staged now, "" when they were
 * applied at once, waited or changed nothing; `onStaged` hears of the set id whenever the staging
 * happens (now or when the document is shown).
 */
export function handOverMutations(
  documentId: string,
  mutations: readonly Mutation[],
  source: EditSource = 'agent',
  onStaged?: StagedListener,
  store: StagedEditsStore = stagedEditsStore,
): string {
  const view = shownEditorFor(documentId);
  if (view === null) {
    store.getState().deferMutations(documentId, mutations, source);
    waiting.set(documentId, onStaged);
    return '';
  }
  const text = view.state.doc.toString();
  if (store.getState().shouldAutoAccept(documentId, text)) {
    applyMutations(view, mutations);
    onStaged?.('');
    return '';
  }
  const setId = store.getState().stageEdits(documentId, mutations, text, source);
  if (setId !== '') onStaged?.(setId);
  return setId;
}

/** Stages (or, for an empty document, applies) the mutations waiting for the document the view now shows. */
export function editorShowsDocument(documentId: string, view: EditorView, store: StagedEditsStore = stagedEditsStore): void {
  const entry = store.getState().deferredMutations[documentId];
  if (entry === undefined) return;
  const listener = waiting.get(documentId);
  waiting.delete(documentId);
  const text = view.state.doc.toString();
  if (!store.getState().shouldAutoAccept(documentId, text)) {
    const setId = store.getState().resolveDeferredMutations(documentId, text);
    if (setId !== '') listener?.(setId);
    return;
  }
  requestAnimationFrame(() => {
    if (shownEditorFor(documentId) !== view) return;
    const setId = store.getState().resolveDeferredMutations(documentId, view.state.doc.toString());
    if (setId === '') return;
    applyEditsToView(view, store.getState().acceptAll(setId, view.state.doc.toString()));
    listener?.('');
  });
}

// A draft saved as a file takes the file's id: a listener waiting for it follows.
registerSessionRekey((fromId, toId) => {
  if (!waiting.has(fromId)) return;
  if (!waiting.has(toId)) waiting.set(toId, waiting.get(fromId));
  waiting.delete(fromId);
});
