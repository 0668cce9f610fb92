// What the rest of the page uses of chat/: other folders import it from here only.

export { cancelChatFromRow } from './cancelFromRow';
export { ChatPanel, EmptyChatPanel } from './ChatPanel';
export { chat, chatStore, useChatStore } from './chatStore';
export { useChatTarget } from './chatTarget';
export { writeClipboardText } from './clipboard';
export { textDigest } from './formats';
export { installChat } from './installChat';
export { prepareImage } from './omnibox/imagePrep';
export { focusOmnibox, Omnibox } from './omnibox/Omnibox';
export { setPaletteOstrels } from './omnibox/paletteOstrels';
export { registerSlashCommand } from './omnibox/runCommand';
export { insertIntoOmnibox } from './omniboxInsert';
export { setOstrelLookup } from './ostrelLookup';
export { readSource, sourceKindName, type ReadSource } from './sourceDrag/readSource';
export { dispatchSourceDrop, dropTargetAt, markDropTarget, selectionLabel, SOURCE_DROP_EVENT, startSourceDrag, useSourceDragStore, type DragPayload, type DragSource, type SourceDropDetail } from './sourceDrag/sourceDrag';
export { deactivateOtherAssessments } from './toolProcessing';
export { MARKER_ENTRY_TYPES, type ChatEntry, type ChatMessageType, type NewChatEntry } from './types';
export { setResultCardRenderer, type EntryHandlers } from './views/EntryView';
export { MarkdownView } from './views/MarkdownView';
export { PageSelectionMenu } from './views/PageSelectionMenu';
export { ResultViewport } from './views/ResultViewport';
