// Staged AI edits: proposed changes of a document's text that enter it only when the user accepts them.
//
// For a model's mutations (chat turns, Ostrel results):
//   handOverMutations(documentId, mutations, source, onStaged) stages them for review in the shown
//   editor, applies them at once to an empty document, or keeps them until the document is shown.
// For one change of the current text (a chosen fix, an inserted wording):
//   stagedEditsStore.getState().stageResolvedEdit(documentId, { from, to, oldText, newText }).
// To hear when a review ends: stagedEditsStore.getState().setOnReviewComplete((setId, accepted, rejected) => ...).

export * from './types';
export { findFirst, mutationChange, resolveMutations } from './resolveMutations';
export { createStagedEditsStore, editOverlaps, isEditCurrent, stagedEditsStore, useStagedEditsStore, type StagedEditsState, type StagedEditsStore } from './stagedEditsStore';
export { applyEditsToView, applyMutations, clearStagedEdits, scrollToCentre, setStagedEdits, stagedEditDecorations, stagedEditsDisplay } from './editorOperations';
export { editorShowsDocument, handOverMutations, showEditor, shownEditorFor, type StagedListener } from './handOver';
export { keepBoundingBreaks } from './boundingBreaks';
export { NAVIGATE_EVENT, REVIEW_BAR_ID, stagedEditsReview } from './reviewController';
export { StagedEditsBar } from './StagedEditsBar';
