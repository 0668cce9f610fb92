export * from './types';
export * from './ostrelsUiStore';
export * from './hooks';
export { resolveOstrelIcon, DEFAULT_OSTREL_ICON } from './icons';
export * from './annotationColors';
export { installOstrelsFocusRefresh, FOCUS_REFRESH_INTERVAL_MS } from './focusRefresh';
