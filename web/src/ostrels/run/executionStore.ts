// The Ostrel runs of this page by execution id: running ones until they end or are cancelled, and
// the five newest finished ones.

import { create } from 'zustand';
import type { OstrelItem } from '../catalogue';
import type { OstrelRunOutcome } from './runOstrel';

export const KEPT_FINISHED_RUNS = 5;

export type ExecutionStatus = 'running' | 'completed' | 'failed';

export interface InsertDestination {
  readonly kind: 'insert-caret';
  readonly pos: number;
  readonly anchorBefore: string;
}

export interface ExecutionRecord {
  readonly id: string;
  readonly documentId: string;
  /** The document id when the run started; the cancel of a chat turn uses it. */
  readonly startDocumentId: string;
  readonly filePath: string | null;
  readonly ostrelId: string;
  readonly ostrelItem: OstrelItem;
  readonly status: ExecutionStatus;
  readonly progressMessageId: string | null;
  readonly selectionText: string | null;
  readonly destination?: InsertDestination;
  readonly result?: OstrelRunOutcome;
  readonly error?: unknown;
  readonly startedAt: number;
}

interface ExecutionState {
  executions: Readonly<Record<string, ExecutionRecord>>;
  registerExecution(record: ExecutionRecord): void;
  updateExecution(id: string, changes: Partial<ExecutionRecord>): void;
  removeExecution(id: string): void;
  getExecution(id: string): ExecutionRecord | undefined;
  getExecutionsForDocument(documentId: string): ExecutionRecord[];
  getRunningForDocument(documentId: string): ExecutionRecord | undefined;
  rekeyDocument(oldId: string, newId: string, filePath?: string): void;
}

const finished = (record: ExecutionRecord) => record.status === 'completed' || record.status === 'failed';

export const useOstrelExecutionStore = create<ExecutionState>()((set, get) => ({
  executions: {},

  registerExecution: (record) => {
    const all = { ...get().executions, [record.id]: record };
    const old = Object.values(all)
      .filter(finished)
      .sort((a, b) => b.startedAt - a.startedAt)
      .slice(KEPT_FINISHED_RUNS);
    for (const record of old) delete all[record.id];
    set({ executions: all });
  },

  updateExecution: (id, changes) => {
    const record = get().executions[id];
    if (record === undefined) return;
    set({ executions: { ...get().executions, [id]: { ...record, ...changes } } });
  },

  removeExecution: (id) => {
    if (!(id in get().executions)) return;
    const { [id]: _removed, ...rest } = get().executions;
    set({ executions: rest });
  },

  getExecution: (id) => get().executions[id],
  getExecutionsForDocument: (documentId) => Object.values(get().executions).filter((record) => record.documentId === documentId),
  getRunningForDocument: (documentId) => Object.values(get().executions).find((record) => record.documentId === documentId && record.status === 'running'),

  rekeyDocument: (oldId, newId, filePath) => {
    let changed = false;
    const all: Record<string, ExecutionRecord> = {};
    for (const [id, record] of Object.entries(get().executions)) {
      if (record.documentId !== oldId) {
        all[id] = record;
        continue;
      }
      changed = true;
      all[id] = { ...record, documentId: newId, ...(filePath !== undefined ? { filePath } : {}) };
    }
    if (changed) set({ executions: all });
  },
}));

export const ostrelExecutionStore = useOstrelExecutionStore;
