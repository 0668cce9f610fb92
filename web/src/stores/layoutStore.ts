// The layout store: panel widths and pins, persisted under "ostrel-layout".

import { create } from 'zustand';
import { loadPersisted, savePersisted, type PersistOptions } from './persisted';
import { CHAT_LIMITS, clampPanelWidth, EXPLORER_LIMITS } from './panelWidths';

export interface LayoutFields {
  explorerWidth: number;
  chatPanelWidth: number;
  sidebarPinned: boolean;
  rightPanelPinned: boolean;
}

export interface LayoutState extends LayoutFields {
  setExplorerWidth(width: number): void;
  setChatPanelWidth(width: number): void;
  resetExplorerWidth(): void;
  resetChatPanelWidth(): void;
  toggleSidebar(): void;
  toggleRightPanel(): void;
  setSidebarPinned(pinned: boolean): void;
  setRightPanelPinned(pinned: boolean): void;
}

export const LAYOUT_STORAGE_KEY = 'ostrel-layout';

export const LAYOUT_DEFAULTS: LayoutFields = {
  explorerWidth: EXPLORER_LIMITS.default,
  chatPanelWidth: CHAT_LIMITS.default,
  sidebarPinned: true,
  rightPanelPinned: true,
};

export const layoutPersistence: PersistOptions<LayoutFields> = {
  key: LAYOUT_STORAGE_KEY,
  sanitize: (stored) => {
    const fields: Partial<LayoutFields> = {};
    if ('explorerWidth' in stored) fields.explorerWidth = clampPanelWidth(stored.explorerWidth, EXPLORER_LIMITS);
    if ('chatPanelWidth' in stored) fields.chatPanelWidth = clampPanelWidth(stored.chatPanelWidth, CHAT_LIMITS);
    if (typeof stored.sidebarPinned === 'boolean') fields.sidebarPinned = stored.sidebarPinned;
    if (typeof stored.rightPanelPinned === 'boolean') fields.rightPanelPinned = stored.rightPanelPinned;
    return fields;
  },
};

const persistedFields = (state: LayoutState): LayoutFields => ({
  explorerWidth: state.explorerWidth,
  chatPanelWidth: state.chatPanelWidth,
  sidebarPinned: state.sidebarPinned,
  rightPanelPinned: state.rightPanelPinned,
});

/** Makes a layout store reading from and writing to `storage` (local storage by default). */
export function createLayoutStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null) {
  const options = { ...layoutPersistence, storage };
  const store = create<LayoutState>()((set) => ({
    ...loadPersisted(LAYOUT_DEFAULTS, options),
    setExplorerWidth: (width) => set({ explorerWidth: clampPanelWidth(width, EXPLORER_LIMITS) }),
    setChatPanelWidth: (width) => set({ chatPanelWidth: clampPanelWidth(width, CHAT_LIMITS) }),
    resetExplorerWidth: () => set({ explorerWidth: EXPLORER_LIMITS.default }),
    resetChatPanelWidth: () => set({ chatPanelWidth: CHAT_LIMITS.default }),
    toggleSidebar: () => set((state) => ({ sidebarPinned: !state.sidebarPinned })),
    toggleRightPanel: () => set((state) => ({ rightPanelPinned: !state.rightPanelPinned })),
    setSidebarPinned: (pinned) => set({ sidebarPinned: pinned }),
    setRightPanelPinned: (pinned) => set({ rightPanelPinned: pinned }),
  }));
  store.subscribe((state, previous) => {
    const next = persistedFields(state);
    const before = persistedFields(previous);
    if (JSON.stringify(next) !== JSON.stringify(before)) savePersisted(next, options);
  });
  return store;
}

export const useLayoutStore = createLayoutStore();
