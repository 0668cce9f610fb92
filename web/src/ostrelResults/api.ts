// What the rest of the page uses of ostrelResults/: other folders import it from here only.

export * from './types';
export { parseOstrelOutput, TRAFFIC_LIGHT_CUT_OFF, TRAFFIC_LIGHT_UNREADABLE, ANNOTATIONS_CUT_OFF, ANNOTATIONS_UNREADABLE } from './parseOutput';
export { PlaybookEnvelopeError } from './playbookEnvelope';
export { unfence } from './unfence';
export { withoutPromptDelimiters } from './promptDelimiters';
export { stopReasonKind, type StopReasonKind } from './stopReason';
export { applyMissingClausesMode, missingClausesMode, type MissingClausesMode } from './missingClauses';
export * from './resultMessage';
