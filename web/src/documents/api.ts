// What the rest of the page uses of documents/: other folders import it from here only.

export { clearCompleted, installBackgroundMarksClearing, markCompletedIfBackground, useCompletedInBackground } from './backgroundMarks';
export { askRenameTarget, newDocument, renameFlow, reopenClosed } from './documentCommands';
export { canHaveFrontmatterId, commitSessionDocumentId, editorContentForDocument, ensureSessionDocumentId, getDocumentIdFromPath, immediateSessionId, invalidateDocumentIdCache, isEphemeralDocumentId, onSessionDocumentIdCommitted, primeDocumentIdCache, resolveDocumentId, syncPathChange, type RekeyCallback } from './documentIds';
export { draftAutosave } from './draftAutosave';
export { followLink } from './followLink';
export { openDocumentFlow } from './openDocument';
export { cleanUpClosedTab, closeAllTabs, closeOtherTabs, closeTab, closeTabsAbove, closeTabsBelow, openAsPreview } from './tabClose';
export { tabLabel } from './tabLabels';
