// The indexing status shared by start-up, the Explorer's badges and the status bar: statistics,
// worker and queue state, embedding models, the last progress event, and the actions that change
// them. Every action refreshes the statistics afterwards and keeps its failure in `error`.

import { create } from 'zustand';
import { indexing, settings } from '../ipc/api';
import { listen } from '../ipc/client';
import type { Unlisten } from '../ipc/events';

type Record_ = Record<string, unknown>;

export interface IndexingStatusState {
  stats: Record_ | null;
  workerStatus: Record_ | null;
  queueStats: Record_ | null;
  models: unknown[];
  defaultModel: unknown;
  progress: Record_ | null;
  error: string | null;
  refreshStats(): Promise<void>;
  refreshModels(): Promise<void>;
  startWorker(): Promise<void>;
  stopWorker(): Promise<void>;
  pauseWorker(): Promise<void>;
  resumeWorker(): Promise<void>;
  indexDocument(documentId: string, modelName: string): Promise<void>;
  reindexDocument(documentId: string, modelName: string): Promise<void>;
  clearDocumentIndex(documentId: string): Promise<void>;
  scheduleDocument(documentId: string, priority: number): Promise<void>;
  setDefaultModel(modelName: string): Promise<void>;
  isModelReady(modelName: string): Promise<boolean>;
  searchChunks(query: string, limit: number): Promise<unknown[]>;
  findSimilar(chunkId: number, limit: number): Promise<unknown[]>;
}

const messageOr = (error: unknown, fallback: string) => (error instanceof Error && error.message !== '' ? error.message : typeof error === 'string' && error !== '' ? error : fallback);
const asRecord = (value: unknown): Record_ | null => (value !== null && typeof value === 'object' ? (value as Record_) : null);

export const useIndexingStatus = create<IndexingStatusState>()((set, get) => {
  const action = (fallback: string, run: () => Promise<unknown>, rethrow = false) => async () => {
    try {
      await run();
    } catch (error) {
      set({ error: messageOr(error, fallback) });
      if (rethrow) throw error;
    } finally {
      await get().refreshStats();
    }
  };
  return {
    stats: null,
    workerStatus: null,
    queueStats: null,
    models: [],
    defaultModel: null,
    progress: null,
    error: null,
    refreshStats: async () => {
      try {
        const [stats, workerStatus, queueStats] = await Promise.all([indexing.getIndexingStats(), indexing.getWorkerStatus(), indexing.getQueueStats()]);
        set({ stats: asRecord(stats), workerStatus: asRecord(workerStatus), queueStats: asRecord(queueStats) });
      } catch (error) {
        set({ error: messageOr(error, 'Failed to refresh stats') });
      }
    },
    refreshModels: async () => {
      try {
        const [models, defaultModel] = await Promise.all([indexing.getEmbeddingModels(), indexing.getDefaultEmbeddingModel()]);
        set({ models: Array.isArray(models) ? models : [], defaultModel });
      } catch (error) {
        set({ error: messageOr(error, 'Failed to refresh models') });
      }
    },
    startWorker: action('Failed to start worker', () => indexing.startWorker()),
    stopWorker: action('Failed to stop worker', () => indexing.stopWorker()),
    pauseWorker: action('Failed to pause worker', () => indexing.pauseWorker()),
    resumeWorker: action('Failed to resume worker', () => indexing.resumeWorker()),
    indexDocument: (documentId, modelName) => action('Failed to index document', () => indexing.indexDocument(documentId, modelName), true)(),
    reindexDocument: (documentId, modelName) => action('Failed to reindex document', () => indexing.reindexDocument(documentId, modelName), true)(),
    clearDocumentIndex: (documentId) => action('Failed to clear index', () => indexing.clearDocumentIndex(documentId))(),
    scheduleDocument: (documentId, priority) => action('Failed to schedule document', () => indexing.scheduleDocument(documentId, priority))(),
    setDefaultModel: (modelName) => action('Failed to set default model', () => indexing.setDefaultEmbeddingModel(modelName))(),
    isModelReady: async (modelName) => {
      try {
        return (await indexing.isEmbeddingModelReady(modelName)) === true;
      } catch {
        return false;
      }
    },
    searchChunks: async (query, limit) => {
      try {
        // The command answers its hits under `results`, beside the search's status.
        const answer = await indexing.searchChunks(query, limit);
        const results = answer !== null && typeof answer === 'object' ? (answer as { results?: unknown }).results : undefined;
        return Array.isArray(results) ? results : [];
      } catch (error) {
        set({ error: messageOr(error, 'Search failed') });
        return [];
      }
    },
    findSimilar: async (chunkId, limit) => {
      try {
        const results = await indexing.findSimilarChunks(chunkId, limit);
        return Array.isArray(results) ? results : [];
      } catch (error) {
        set({ error: messageOr(error, 'Failed to find similar') });
        return [];
      }
    },
  };
});

/** Start-up: reads the status, and starts the worker when indexing is enabled. */
export async function startIndexingAtStartup(): Promise<void> {
  const status = useIndexingStatus.getState();
  await Promise.all([status.refreshStats(), status.refreshModels()]);
  if ((await settings.getIndexingEnabled()) === true) await status.startWorker();
}

const PROGRESS_CLEAR_MS = 3_000;
const EMBEDDED_REFETCH_MS = 2_000;

/**
 * Follows the indexing events (the Explorer and the status bar): progress (cleared 3 s after a
 * finished or failed run), worker and queue counts, and document embeddings and failed jobs, which refetch the
 * document rows 2 s after the last one.
 */
export function followIndexingEvents(refetchDocuments: () => void): Unlisten {
  let clearTimer: ReturnType<typeof setTimeout> | undefined;
  let refetchTimer: ReturnType<typeof setTimeout> | undefined;
  const stops = [
    listen<Record_>('indexing:progress', (payload) => {
      clearTimeout(clearTimer);
      useIndexingStatus.setState({ progress: asRecord(payload) });
      const status = asRecord(payload)?.status;
      if (status === 'completed' || status === 'failed') {
        clearTimer = setTimeout(() => useIndexingStatus.setState({ progress: null }), PROGRESS_CLEAR_MS);
      }
      // A job that failed for good marks its document: the rows are read again to show it.
      if (status === 'failed') {
        clearTimeout(refetchTimer);
        refetchTimer = setTimeout(refetchDocuments, EMBEDDED_REFETCH_MS);
      }
    }),
    listen<Record_>('indexing:stats', (payload) => {
      const event = asRecord(payload) ?? {};
      useIndexingStatus.setState((state) => ({
        workerStatus: { ...state.workerStatus, isRunning: event.isRunning, isPaused: event.isPaused },
        queueStats: { ...state.queueStats, pending: event.queuePending, processing: event.queueProcessing },
        stats: { ...state.stats, embeddedDocuments: event.totalIndexed },
      }));
    }),
    listen('indexing:document-embedded', () => {
      clearTimeout(refetchTimer);
      refetchTimer = setTimeout(refetchDocuments, EMBEDDED_REFETCH_MS);
    }),
  ];
  return () => {
    clearTimeout(clearTimer);
    clearTimeout(refetchTimer);
    stops.forEach((stop) => stop());
  };
}
