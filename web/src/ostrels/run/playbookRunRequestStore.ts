// A Playbook Check run asked for elsewhere (a quick action, a result card) waits here for the Playbook
// Check panel, which runs it through its own dialog. Only the newest request waits.

import { create } from 'zustand';
import type { OstrelItem } from '../catalogue';

export interface PlaybookRunRequest {
  readonly ostrelItem: OstrelItem;
  readonly documentId: string | null;
  readonly content: string | null;
  readonly filePath: string | null;
  readonly selectionText: string | null;
  readonly derivedFrom?: unknown;
  readonly playbookPath?: string;
  readonly variables?: Readonly<Record<string, unknown>>;
  readonly awaitOpen?: boolean;
  readonly seq: number;
}

interface PlaybookRunRequestState {
  request: PlaybookRunRequest | null;
  requestRun(payload: Omit<PlaybookRunRequest, 'seq'>): void;
  clearRequest(): void;
}

let lastSeq = 0;

export const usePlaybookRunRequestStore = create<PlaybookRunRequestState>()((set) => ({
  request: null,
  requestRun: (payload) => {
    lastSeq += 1;
    set({ request: { ...payload, seq: lastSeq } });
  },
  clearRequest: () => set({ request: null }),
}));

export const playbookRunRequestStore = usePlaybookRunRequestStore;
