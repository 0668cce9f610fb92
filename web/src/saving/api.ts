// What the rest of the page uses of saving/: other folders import it from here only.

export { handleWindowCloseWithUnsaved, requestCloseTab } from './closeFlows';
export type { DocumentState, DocumentStateView, HeldText } from './documentState';
export { startDraftsAndRestore } from './draftStartup';
export { closeActiveTab, saveActive, saveActiveAs } from './saveCommands';
export { saveDraftAsFile } from './saveFlows';
export { installSaveRetry } from './saveWhenConnected';
export { UnsavedChangesDialog } from './UnsavedChangesDialog';
export { useEditorState } from './useEditorState';
