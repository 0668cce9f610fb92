// What the rest of the page uses of placeholders/: the pill, the fill dialog and its opener, the fill
// command, the store, and reading a table file for a series. Other folders import it from here only.

import { placeholdersStore, type TemplateFillSource } from './placeholdersStore';

export type { TemplateFillSource } from './placeholdersStore';
export { placeholdersStore, usePlaceholdersStore } from './placeholdersStore';
export { FillDialog } from './FillDialog';
export { FillPlaceholdersPill } from './FillPlaceholdersPill';
export { fillActiveDocument } from './fillCommand';
export { readTableFile, type TableFile } from './table';

/** Opens the fill dialog for a document or a template (document id "template:" + its id). */
export function openFillDialog(documentId: string, text: string, source?: TemplateFillSource): void {
  placeholdersStore.openModal(documentId, text, source);
}
