// What the rest of the page uses of statusBar/: other folders import it from here only.

export { ACTION_ICONS, blockerFor } from './availability';
export type { Blocker, BlockerAction } from './availability';
export { ensureAiAvailable } from './availabilityGuard';
export { BlockerPopover } from './BlockerPopover';
export { documentFigures } from './documentFiguresExtension';
export { useEngineStatusReader, useEngineStatusStore } from './engineStatusReader';
export { StatusBar } from './StatusBar';
export { runBlockerAction, useAvailability } from './useAvailability';
