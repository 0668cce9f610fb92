// The user's place in the document, sent with each chat message: the selection (or the caret) and
// the part of the document in view. The editor feeds it and clears it when it goes away.

import { create } from 'zustand';

export const SELECTION_TEXT_LIMIT = 2000;

export interface UserSelection {
  readonly text: string;
  readonly from: number;
  readonly to: number;
  readonly truncated: boolean;
}

export interface UserViewport {
  readonly scrollPercentage: number;
  readonly sectionDisplay: string | null;
}

interface UserContextState {
  selection: UserSelection | null;
  cursorOffset: number | null;
  viewport: UserViewport | null;
  setSelection(text: string, from: number, to: number): void;
  setCaret(offset: number): void;
  setViewport(viewport: UserViewport): void;
  clear(): void;
}

/** A selection as the store keeps it: the text cut to 2000 characters plus "..." when longer. */
export function userSelection(text: string, from: number, to: number): UserSelection {
  const truncated = text.length > SELECTION_TEXT_LIMIT;
  return { text: truncated ? `${text.slice(0, SELECTION_TEXT_LIMIT)}...` : text, from, to, truncated };
}

export const useUserContextStore = create<UserContextState>()((set) => ({
  selection: null,
  cursorOffset: null,
  viewport: null,
  setSelection: (text, from, to) => set({ selection: userSelection(text, from, to), cursorOffset: null }),
  setCaret: (offset) => set({ selection: null, cursorOffset: offset }),
  setViewport: (viewport) => set({ viewport }),
  clear: () => set({ selection: null, cursorOffset: null, viewport: null }),
}));
