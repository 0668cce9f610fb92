// The containers of the editor's open popups, by popup id, for the page to render their content into.

import { create } from 'zustand';

export interface RegisteredPopup {
  readonly id: string;
  readonly kind: string;
  readonly container: HTMLElement;
}

export interface PopupRegistryState {
  readonly popups: readonly RegisteredPopup[];
  register(popup: RegisteredPopup): void;
  /** Removes the popup only when the registered container is `container`, so that a replacement stays. */
  unregister(id: string, container: HTMLElement): void;
}

export const popupRegistry = create<PopupRegistryState>()((set, get) => ({
  popups: [],
  register: (popup) => set({ popups: [...get().popups.filter((entry) => entry.id !== popup.id), popup] }),
  unregister: (id, container) => {
    if (!get().popups.some((entry) => entry.id === id && entry.container === container)) return;
    set({ popups: get().popups.filter((entry) => entry.id !== id) });
  },
}));
