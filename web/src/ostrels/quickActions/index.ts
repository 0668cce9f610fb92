export { QuickActionsBar } from './QuickActionsBar';
export { prepareDocument, IDENTITY_CHANGED, PREPARE_FAILED } from './prepareDocument';
