// The semantic search block's figures: the index statistics, the default embedding model and the
// embedding models the index knows, read together; and the reload a second after the last
// statistics or completed-job event while indexing is on.

import { useEffect } from 'react';
import { create } from 'zustand';
import { indexing } from '../ipc/api';
import { listen } from '../ipc/client';

/** An embedding model the index holds vectors of. */
export interface KnownEmbeddingModel {
  readonly name: string;
  readonly dimensions: number;
}

export const STATS_RELOAD_DELAY_MS = 1000;

export interface IndexingFiguresState {
  embeddedChunks: number;
  totalDocuments: number;
  embeddedDocuments: number;
  modelDimensions: number;
  defaultModelName: string | null;
  knownModels: KnownEmbeddingModel[];
  loaded: boolean;
  load(): Promise<void>;
}

type Fields = Record<string, unknown>;
const fields = (value: unknown): Fields => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : {});
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export const useIndexingFigures = create<IndexingFiguresState>()((set) => ({
  embeddedChunks: 0,
  totalDocuments: 0,
  embeddedDocuments: 0,
  modelDimensions: 0,
  defaultModelName: null,
  knownModels: [],
  loaded: false,
  load: async () => {
    try {
      const [stats, defaultModel, models] = await Promise.all([indexing.getIndexingStats(), indexing.getDefaultEmbeddingModel(), indexing.getEmbeddingModels()]);
      const figures = fields(stats);
      const model = fields(defaultModel);
      set({
        embeddedChunks: count(figures.embeddedChunks),
        totalDocuments: count(figures.totalDocuments),
        embeddedDocuments: count(figures.embeddedDocuments),
        modelDimensions: count(model.dimensions),
        defaultModelName: typeof model.name === 'string' ? model.name : null,
        knownModels: (Array.isArray(models) ? models : [])
          .map(fields)
          .filter((entry) => typeof entry.name === 'string')
          .map((entry) => ({ name: entry.name as string, dimensions: count(entry.dimensions) })),
        loaded: true,
      });
    } catch (error) {
      console.error('Failed to load indexing stats:', error);
    }
  },
}));

/** While `enabled`: one reload a second after the last "indexing:stats" or completed "indexing:progress". */
export function useIndexingFiguresReload(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const later = () => {
      clearTimeout(timer);
      timer = setTimeout(() => void useIndexingFigures.getState().load(), STATS_RELOAD_DELAY_MS);
    };
    const stopStats = listen('indexing:stats', later);
    const stopProgress = listen('indexing:progress', (payload) => {
      if (fields(payload).status === 'completed') later();
    });
    return () => {
      clearTimeout(timer);
      stopStats();
      stopProgress();
    };
  }, [enabled]);
}
