export { PreRunDialog, type PreRunDialogProps, type PreRunPrimaryAction } from './PreRunDialog';
export { PendingRunDialog } from './PendingRunDialog';
export { initialValues, refusalLine, requiredFilled, type VariableValue, type VariableValues } from './preRunRules';
