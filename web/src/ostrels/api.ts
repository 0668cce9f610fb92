// What the rest of the page uses of ostrels/: other folders import it from here only.

export { RetryControl } from './batch';
export { CardFrame, CardHeader } from './cards/CardParts';
export { setHighlightsActive } from './cards/highlights';
export { ANNOTATION_COLORS, isBuiltin, isRunnable, lastAnnotationColor, placementView, playbookCheckOstrel, rememberAnnotationColor, resolveOstrelIcon, selectOstrels, selectSettings, selectShortcuts, useOstrels, useOstrelsUi, useOstrelsUiStore, type AnnotationColor, type OstrelItem, type PlacementName, type PlacementSettings, type VariableDefinition } from './catalogue';
export { RecipeEditor } from './editor/RecipeEditor';
export { RunOstrelStep } from './insert';
export { installOstrels } from './install';
export { ExecutionVariablesDialog, PendingRunDialog, PreRunDialog, type VariableValues } from './preRun';
export { QuickActionsBar } from './quickActions';
export { anchorBefore, buildExecutionContext, execute, fileRunContext, OstrelExecutionProvider, postBlockerCard, reportStartFailure, startOstrel, useOstrelCommands, useOstrelExecution, useOstrelExecutionStore, usePlaybookRunRequestStore, type DerivedFrom, type ExecutionContext, type ExecutionEstimate, type FileSection, type PlaybookRunRequest } from './run';
export { cancel as cancelOstrelRun } from './run';
export { countWords } from './run/executionContext';
export { invokeFailure, utf8Length } from './run/startFlow';
