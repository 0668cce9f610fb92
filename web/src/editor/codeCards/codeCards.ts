// The effect that opens a code card's source, for the features that insert a code block and want it
// open at once. The code cards themselves are part of the document editor (documentEditor/codeCards).

export { openSourceEffect } from './selectionFlag';
