import { placeholdersStore, type TemplateFillSource } from './placeholdersStore';

export type { TemplateFillSource } from './placeholdersStore';
export { placeholdersStore, usePlaceholdersStore } from './placeholdersStore';
export { FillDialog } from './FillDialog';
export { FillPlaceholdersPill } from './FillPlaceholdersPill';
export { fillActiveDocument } from './fillCommand';

/** Opens the fill dialog for a document or a template (document id "template:" + its id). */
export function openFillDialog(documentId: string, text: string, source?: TemplateFillSource): void {
  placeholdersStore.openModal(documentId, text, source);
}
