// What the rest of the page uses of selectionLayer/: other folders import it from here only.

export { measureEditor } from './editorGeometry';
export { selectionLayer } from './selectionLayer';
export { SelectionOutline } from './SelectionOutline';
export { clearSelectionStatus, setSelectionStatus, updateSelectionStatus } from './selectionStatus';
export { registerSelectionWidget } from './selectionWidgets';
