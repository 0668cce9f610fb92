// The playbook last used for each document (at most 200 remembered, the oldest use goes first), the
// last one used anywhere, and whether fallback findings are shown. Written at once on every change.

import { create } from 'zustand';
import { loadPersisted, savePersisted, type PersistOptions } from '../stores/persisted';

export const PLAYBOOK_UI_STORAGE_KEY = 'ostrel-playbook-ui';
export const PLAYBOOK_MEMORY_LIMIT = 200;

export interface PlaybookUse {
  readonly path: string;
  readonly usedAt: number;
}

interface PlaybookUiFields {
  byDocument: Readonly<Record<string, PlaybookUse>>;
  lastPath: string | null;
  showFallbacks: boolean;
}

export interface PlaybookUiState extends PlaybookUiFields {
  rememberPlaybook(documentId: string, path: string): void;
  lastPlaybookFor(documentId: string): string | null;
  setShowFallbacksFlag(flag: boolean): void;
}

const isUse = (value: unknown): value is PlaybookUse =>
  value !== null && typeof value === 'object' && typeof (value as PlaybookUse).path === 'string' && typeof (value as PlaybookUse).usedAt === 'number';

export const playbookUiPersistence: PersistOptions<PlaybookUiFields> = {
  key: PLAYBOOK_UI_STORAGE_KEY,
  version: 0,
  sanitize: (stored) => ({
    ...(stored.byDocument !== null && typeof stored.byDocument === 'object'
      ? { byDocument: Object.fromEntries(Object.entries(stored.byDocument as Record<string, unknown>).filter(([, value]) => isUse(value))) as Record<string, PlaybookUse> }
      : {}),
    ...(typeof stored.lastPath === 'string' || stored.lastPath === null ? { lastPath: stored.lastPath } : {}),
    ...(typeof stored.showFallbacks === 'boolean' ? { showFallbacks: stored.showFallbacks } : {}),
  }),
};

export function createPlaybookUiStore(storage?: Pick<Storage, 'getItem' | 'setItem'> | null, now: () => number = Date.now) {
  const options = { ...playbookUiPersistence, storage };
  const store = create<PlaybookUiState>()((set, get) => ({
    ...loadPersisted<PlaybookUiFields>({ byDocument: {}, lastPath: null, showFallbacks: true }, options),
    rememberPlaybook: (documentId, path) => {
      let entries = Object.entries({ ...get().byDocument, [documentId]: { path, usedAt: now() } });
      if (entries.length > PLAYBOOK_MEMORY_LIMIT) entries = entries.sort((a, b) => b[1].usedAt - a[1].usedAt).slice(0, PLAYBOOK_MEMORY_LIMIT);
      set({ byDocument: Object.fromEntries(entries), lastPath: path });
    },
    lastPlaybookFor: (documentId) => get().byDocument[documentId]?.path ?? get().lastPath,
    setShowFallbacksFlag: (flag) => set({ showFallbacks: flag }),
  }));
  store.subscribe((state, previous) => {
    if (state.byDocument !== previous.byDocument || state.lastPath !== previous.lastPath || state.showFallbacks !== previous.showFallbacks) {
      savePersisted({ byDocument: state.byDocument, lastPath: state.lastPath, showFallbacks: state.showFallbacks }, options);
    }
  });
  return store;
}

export const usePlaybookUiStore = createPlaybookUiStore();
