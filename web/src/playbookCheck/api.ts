// What the rest of the page uses of playbookCheck/: other folders import it from here only.

export { connectPlaybookResults } from './cards/chatConnection';
export { diagnosticText, positionCount, type PlaybookInspection } from './dialog/inspection';
export { PlaybookCheckDialog } from './dialog/PlaybookCheckDialog';
export { requestCheckOfFile } from './dialog/session';
export { FindingCard } from './findingCard/FindingCard';
export { HighlightsRow } from './highlights/PlaybookPill';
export { readExceptions, refreshExceptionsForPath, useExceptionsForPath, type ExceptionsState, type PlaybookException } from './results/exceptionsStore';
