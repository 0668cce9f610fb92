export { RunOstrelStep, NO_INSERTABLE, NO_DOCUMENTS, READ_FAILED, type RunOstrelStepProps } from './RunOstrelStep';
export { sizeText, sourceRefusal } from './sourceSize';
