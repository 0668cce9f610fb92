// The local model storage figures (space used and free), loaded at start-up.

import { create } from 'zustand';
import { localEngine } from '../ipc/api';
import { errorText } from '../ipc/answer';

export interface ModelStorageState {
  storage: unknown;
  error: string | null;
  load(): Promise<void>;
}

export const useModelStorage = create<ModelStorageState>()((set) => ({
  storage: null,
  error: null,
  load: async () => {
    try {
      set({ storage: await localEngine.storage(), error: null });
    } catch (error) {
      set({ error: errorText(error) });
      throw error;
    }
  },
}));
