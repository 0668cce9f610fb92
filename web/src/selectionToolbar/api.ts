// What the rest of the page uses of selectionToolbar/: other folders import it from here only.

export type { EditorMenuItem, EditorMenuSection } from './menuSections';
export { SelectionRewriteInput } from './SelectionRewriteInput';
export { SelectionToolbar } from './SelectionToolbar';
export { editorMenuSectionsFor, SelectionToolbarHost, setEditorContextMenuOpen } from './SelectionToolbarHost';
export { openGoToLine } from './toolbarStore';
