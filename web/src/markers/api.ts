// What the rest of the page uses of markers/: other folders import it from here only.

export * from './types';
export type { MarkerMessage } from './message';
export { MARKER_MESSAGE_TYPES } from './message';
export { markersStore, createMarkersStore, useMarkersStore, useDocumentMarkers, EMPTY_VIEW, type DocumentMarkersView, type MarkersState, type MarkersStore, type MapPos } from './markersStore';
export { markersFromMessage, targetFromAnnotation } from './fromMessage';
export { carryOverDecisions } from './carryOver';
export { summarize, type AssessmentSummary } from './summary';
export { usePlaybookUiStore, createPlaybookUiStore } from './playbookUiStore';
export { useJumpToMarker, jumpToMarker } from './useJumpToMarker';
export { resolveTarget, occurrenceAt } from './anchoring/resolveTarget';
export { verifyQuote } from './anchoring/verifyQuote';
export { headingsOf, sectionAt, slugify, uniqueAnchor } from './anchoring/headings';
export { snapResultTargets, markPlaybookResult } from './anchoring/snapResultTargets';
export { createResolutionContext } from './anchoring/normalize';
export { attachCodeMarkers, markersKey, markersOver } from './display/codeMarkers';
export { normalizeText } from './anchoring/normalize';
export { inFindingOrder, severityRank, type MarkerDisplayRecord } from './display/displayRecords';
export { editorMarkers } from './display/editorMarkers';
export { closeInstructionInput, handleMarkerClick, INSTRUCTION_POPUP_ID, openFindingCard, setFindingCardOpener } from './display/markerClicks';
export { recordsField, refreshGutterEffect, setHighlight, setHighlightEffect, setHoveredMarker, setRecordsEffect } from './display/markerFields';
export { markerTooltipContent, pulse } from './display/markerHover';
export { InstructionInput, MarkerList, NoteEditor } from './display/MarkerPopups';
export { widgetMarkerElement } from './display/widgetMarkers';
export { createMarkerSync, type MarkerSync } from './editorSync';
