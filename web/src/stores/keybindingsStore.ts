// The user's key binding overrides, persisted under "ostrel-keybindings".

import { create } from 'zustand';
import { loadPersisted, savePersisted, type PersistOptions } from './persisted';

export interface KeybindingsFields {
  overrides: Record<string, string | null>;
}

export interface KeybindingsState extends KeybindingsFields {
  setBinding(commandId: string, text: string): void;
  /** Removes the binding of a command (stores null). */
  unbind(commandId: string): void;
  /** Back to the default binding. */
  resetBinding(commandId: string): void;
  resetAll(): void;
}

export const KEYBINDINGS_STORAGE_KEY = 'ostrel-keybindings';

export const keybindingsPersistence: PersistOptions<KeybindingsFields> = {
  key: KEYBINDINGS_STORAGE_KEY,
  sanitize: (stored) => {
    const raw = stored.overrides;
    if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return {};
    const overrides: Record<string, string | null> = {};
    for (const [id, value] of Object.entries(raw as Record<string, unknown>)) {
      if (typeof value === 'string' || value === null) overrides[id] = value;
    }
    return { overrides };
  },
};

export function createKeybindingsStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null) {
  const options = { ...keybindingsPersistence, storage };
  const store = create<KeybindingsState>()((set) => ({
    ...loadPersisted<KeybindingsFields>({ overrides: {} }, options),
    setBinding: (commandId, text) => set((state) => ({ overrides: { ...state.overrides, [commandId]: text } })),
    unbind: (commandId) => set((state) => ({ overrides: { ...state.overrides, [commandId]: null } })),
    resetBinding: (commandId) =>
      set((state) => {
        const { [commandId]: _removed, ...rest } = state.overrides;
        return { overrides: rest };
      }),
    resetAll: () => set({ overrides: {} }),
  }));
  store.subscribe((state, previous) => {
    if (state.overrides !== previous.overrides) savePersisted({ overrides: state.overrides }, options);
  });
  return store;
}

export const useKeybindingsStore = createKeybindingsStore();
