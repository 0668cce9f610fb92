export { OstrelResultCard, handleCardAction, RECIPE_GONE } from './OstrelResultCard';
export { resultActions, copyResultText, copyWithNotice, type ResultAction } from './resultActions';
export { editorActions } from './editorActions';
export { openResultAsDocument } from './openAsDocument';
export { runFollowUp, regenerate } from './followUps';
export { setHighlightsActive } from './highlights';
export { resultText, runDropdownItems, insertableRecipes, annotationBadge, trafficLightBadge, progressText } from './cardRules';
export type { ResultCardProps } from './cardProps';
