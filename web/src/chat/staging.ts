// Where a turn's proposed edits go: the staged-edits store keeps them for later when the editor
// shows another document, applies them at once to an empty document, and otherwise stages them for
// review. This is the chat's one door to it.

import { handOverMutations, shownEditorFor, stagedEditsStore, type Mutation, type ResolvedEdit } from '../stagedEdits/api';

export type { Mutation };

export type ReviewedEdit = Pick<ResolvedEdit, 'type' | 'oldText' | 'newText'>;

export type ReviewCompleteHandler = (setId: string, accepted: readonly ReviewedEdit[], rejected: readonly ReviewedEdit[], source: 'agent' | 'ostrel' | null) => void;

export type StagingOutcome = 'deferred' | 'applied' | 'staged';

/**
 * Hands a turn's mutations over; `onStaged` hears the set id whenever they are staged (now, or once
 * the editor shows the document).
 */
export function stageTurnMutations(documentId: string, mutations: readonly Mutation[], onStaged: (setId: string) => void): StagingOutcome {
  const view = shownEditorFor(documentId);
  if (view === null) {
    handOverMutations(documentId, mutations, 'agent', (setId) => setId !== '' && onStaged(setId));
    return 'deferred';
  }
  const applied = stagedEditsStore.getState().shouldAutoAccept(documentId, view.state.doc.toString());
  handOverMutations(documentId, mutations, 'agent', (setId) => setId !== '' && onStaged(setId));
  return applied ? 'applied' : 'staged';
}

/** The editor's text when it shows this document. */
export const shownText = (documentId: string): string | null => shownEditorFor(documentId)?.state.doc.toString() ?? null;

/** Registers the handler told when the review of a set ends; the answer removes it. */
export function onReviewComplete(handler: ReviewCompleteHandler): () => void {
  stagedEditsStore.getState().setOnReviewComplete((setId, accepted, rejected) => handler(setId, accepted, rejected, stagedEditsStore.getState().editSets.get(setId)?.source ?? null));
  return () => stagedEditsStore.getState().setOnReviewComplete(null);
}
