// The user's place in the document, sent with each chat message: the selection (or the caret) and
// the part of the document in view. The editor feeds it and clears it when it goes away; a chat
// turn takes a snapshot of it when the message is sent.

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

/** The store's state at one moment, with the time it was taken. */
export interface UserContextSnapshot {
  readonly selection: UserSelection | null;
  readonly viewport: UserViewport | null;
  readonly cursorOffset: number | null;
  readonly timestamp: string;
}

interface UserContextState {
  selection: UserSelection | null;
  cursorOffset: number | null;
  viewport: UserViewport | null;
  setSelection(text: string, from: number, to: number): void;
  /** A collapsed selection: the caret alone. */
  setCaret(offset: number): void;
  /** The caret's place, the selection (if any) kept. */
  setCursorOffset(offset: number | null): void;
  setViewport(viewport: UserViewport): void;
  clear(): void;
  getSnapshot(): UserContextSnapshot;
}

/** A selection as the store keeps it: the text cut to 2000 characters plus "..." when longer. */
export function userSelection(text: string, from: number, to: number): UserSelection {
  const truncated = text.length > SELECTION_TEXT_LIMIT;
  return { text: truncated ? `${text.slice(0, SELECTION_TEXT_LIMIT)}...` : text, from, to, truncated };
}

export const useUserContextStore = create<UserContextState>()((set, get) => ({
  selection: null,
  cursorOffset: null,
  viewport: null,
  setSelection: (text, from, to) => set({ selection: userSelection(text, from, to), cursorOffset: null }),
  setCaret: (offset) => set({ selection: null, cursorOffset: offset }),
  setCursorOffset: (offset) => set({ cursorOffset: offset }),
  setViewport: (viewport) => set({ viewport }),
  clear: () => set({ selection: null, cursorOffset: null, viewport: null }),
  getSnapshot: () => {
    const { selection, viewport, cursorOffset } = get();
    return { selection, viewport, cursorOffset, timestamp: new Date().toISOString() };
  },
}));
