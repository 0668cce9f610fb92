// What the rest of the page uses of selectionActions/: other folders import it from here only.

export { annotateSelection } from './annotateSelection';
export { askAboutSelection } from './askAboutThis';
export { selectionRun } from './selectionRun';
export { createSelectionWatch } from './selectionWatch';
export type { SelectionWatch } from './selectionWatch';
export { cancelInlineInsert, retryInlineInsert, startInlineInsert, WRITE_FAILED_TEXT } from './inlineInsert';
export { useInlineInsertStore } from './inlineInsertStore';
