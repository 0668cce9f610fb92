export { PreRunDialog, type PreRunDialogProps, type PreRunPrimaryAction } from './PreRunDialog';
export { PendingRunDialog } from './PendingRunDialog';
export { ExecutionVariablesDialog } from './ExecutionVariablesDialog';
export { initialValues, refusalLine, requiredFilled, type VariableValue, type VariableValues } from './preRunRules';
