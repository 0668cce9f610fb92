// What the rest of the page uses of suggestedFixes/: other folders import it from here only.

export { useCandidatesStore } from './candidatesStore';
export { isGeneratingFor, suggestedFixes } from './candidatesWidget';
export { openCandidatesForMarkers, openCandidatesForSelection, setFindingLookup } from './fixRequests';
export { withoutEnclosingQuotes } from './remediationInput';
