// What the rest of the page uses of keybindings/: other folders import it from here only.

export { ostrelCommandId } from './bindings';
export type { OstrelEntry } from './bindings';
export { reachableBinding } from './browserReserved';
export { formatShortcut, parseShortcut } from './shortcut';
export { useMenuSync } from './useMenuSync';
export { useWindowKeyHandler } from './useWindowKeyHandler';
export type { CommandHandlers } from './useWindowKeyHandler';
