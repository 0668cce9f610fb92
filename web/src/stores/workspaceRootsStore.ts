// The workspace roots and the settings-file recovery state that comes with them.

import { create } from 'zustand';
import { system } from '../ipc/api';
import type { ConfigRecoveryState, WorkspaceRoot } from '../ipc/types';

export interface WorkspaceRootsState {
  roots: WorkspaceRoot[];
  loaded: boolean;
  recovery: ConfigRecoveryState | null;
  refreshRoots(): Promise<void>;
  loadRecoveryState(): Promise<void>;
  clearRecovery(): void;
}

function isRecoveryState(value: unknown): value is ConfigRecoveryState {
  return value !== null && typeof value === 'object' && typeof (value as ConfigRecoveryState).backup_path === 'string';
}

export const useWorkspaceRootsStore = create<WorkspaceRootsState>()((set) => ({
  roots: [],
  loaded: false,
  recovery: null,
  refreshRoots: async () => {
    const roots = await system.listWorkspaceRoots();
    set({ roots: Array.isArray(roots) ? roots : [], loaded: true });
  },
  loadRecoveryState: async () => {
    try {
      const state = await system.getConfigRecoveryState();
      set({ recovery: isRecoveryState(state) ? state : null });
    } catch {
      set({ recovery: null });
    }
  },
  clearRecovery: () => set({ recovery: null }),
}));
