// The models store: the curated catalogue with its recommendation, the installed files and disk
// figures, the progress of every download keyed "id:quant", and the pending switch-on of semantic
// search while the user picks an embedding model. No operation throws to its caller; each reports
// through the store.

import { useEffect } from 'react';
import { create } from 'zustand';
import { errorText } from '../ipc/answer';
import { localEngine } from '../ipc/api';
import { useAiSettingsStore } from './aiSettingsStore';
import {
  downloadKey,
  hasInstalledRole,
  readCatalogue,
  readProgressEvent,
  readStorage,
  type CuratedModel,
  type DownloadProgress,
  type ModelStorage,
} from './modelsRecords';

export type DownloadOutcome = 'done' | 'cancelled' | 'failed';

export interface ModelsState {
  catalogue: CuratedModel[];
  recommendedModelId: string | null;
  storage: ModelStorage | null;
  isLoading: boolean;
  error: string | null;
  progress: Readonly<Record<string, DownloadProgress>>;
  /** The downloads cancelled in this session: their partial files are kept, and a new start resumes them. */
  resumable: ReadonlySet<string>;
  pendingSemanticEnable: boolean;
  loadCatalogue(): Promise<void>;
  loadStorage(): Promise<void>;
  /** How the download ended; its failure text is in the progress entry. */
  download(modelId: string, quant: string): Promise<DownloadOutcome>;
  downloadHf(repo: string, file: string, license: string | null, modelId: string, quant: string): Promise<DownloadOutcome>;
  remove(modelId: string, quant: string): Promise<void>;
  cancel(modelId: string, quant: string): Promise<void>;
  applyProgress(payload: unknown): void;
  setPendingSemanticEnable(pending: boolean): void;
  clearError(): void;
}

const withoutKey = (progress: Readonly<Record<string, DownloadProgress>>, key: string) => {
  const next = { ...progress };
  delete next[key];
  return next;
};

/**
 * The running downloads' waits. A cancelled download answers "download cancelled", which is no
 * error: the page stops waiting for that answer when it cancels, so the browser records no failed
 * request, and the "cancelled" progress event ends the download's line.
 */
const waits = new Map<string, AbortController>();
const CANCEL_EVENT_WAIT_MS = 10_000;

function startWait(key: string): AbortSignal {
  const controller = new AbortController();
  waits.set(key, controller);
  return controller.signal;
}

function endWait(key: string, signal: AbortSignal): void {
  if (waits.get(key)?.signal === signal) waits.delete(key);
}

export const useModelsStore = create<ModelsState>()((set, get) => {
  const setProgress = (key: string, entry: DownloadProgress | null) =>
    set((state) => ({ progress: entry === null ? withoutKey(state.progress, key) : { ...state.progress, [key]: entry } }));
  const setResumable = (key: string, resumable: boolean) =>
    set((state) => {
      if (state.resumable.has(key) === resumable) return {};
      const next = new Set(state.resumable);
      if (resumable) next.add(key);
      else next.delete(key);
      return { resumable: next };
    });

  /** After a download ended: the lists again, and a first chat model becomes the chosen one. */
  const afterDownload = async (key: string, roleOf: () => string | null, modelId: string) => {
    setResumable(key, false);
    await Promise.all([get().loadStorage(), get().loadCatalogue()]);
    const role = roleOf();
    const current = get().progress[key];
    if (current !== undefined && current.status !== 'error') setProgress(key, { ...current, status: 'done' });
    if (role === 'chat' && useAiSettingsStore.getState().localChatModel === null) {
      try {
        await useAiSettingsStore.getState().setLocalChatModel(modelId);
      } catch {
        // The settings store logged it; the model stays downloaded and can be chosen by hand.
      }
    }
  };

  /**
   * After the page stopped waiting for a cancelled download: the download has ended when its
   * "cancelled" event removed its line (a new download of the pair may start then); a line that no
   * event removes goes after a while.
   */
  const cancelledEnd = async (key: string, signal: AbortSignal): Promise<DownloadOutcome> => {
    const deadline = Date.now() + CANCEL_EVENT_WAIT_MS;
    const superseded = () => waits.get(key)?.signal !== signal;
    while (get().progress[key] !== undefined && !superseded() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    if (!superseded()) setProgress(key, null);
    return 'cancelled';
  };

  const downloadFailed = async (key: string, error: unknown, signal: AbortSignal): Promise<DownloadOutcome> => {
    if (signal.aborted) return cancelledEnd(key, signal);
    const message = errorText(error);
    if (message.toLowerCase().includes('download cancelled')) {
      setProgress(key, null);
      return 'cancelled';
    }
    setProgress(key, { downloaded: get().progress[key]?.downloaded ?? 0, total: get().progress[key]?.total ?? 0, status: 'error', error: message });
    return 'failed';
  };

  return {
    catalogue: [],
    recommendedModelId: null,
    storage: null,
    isLoading: false,
    error: null,
    progress: {},
    resumable: new Set(),
    pendingSemanticEnable: false,

    loadCatalogue: async () => {
      set({ isLoading: true });
      try {
        const { models, recommendedModelId } = readCatalogue(await localEngine.listCuratedModels());
        // A quant that is now on disk no longer needs its progress line.
        const downloaded = new Set(models.flatMap((model) => model.quants.filter((quant) => quant.downloaded).map((quant) => downloadKey(model.id, quant.quant))));
        set((state) => ({
          catalogue: models,
          recommendedModelId,
          isLoading: false,
          error: null,
          progress: Object.fromEntries(Object.entries(state.progress).filter(([key]) => !downloaded.has(key))),
        }));
      } catch (error) {
        set({ isLoading: false, error: errorText(error) });
      }
    },

    loadStorage: async () => {
      try {
        const storage = readStorage(await localEngine.storage());
        if (storage !== null) set({ storage });
      } catch (error) {
        console.error('Failed to load model storage:', error);
      }
    },

    download: async (modelId, quant) => {
      const key = downloadKey(modelId, quant);
      setProgress(key, { downloaded: 0, total: 0, status: 'downloading', error: null });
      const signal = startWait(key);
      try {
        await localEngine.downloadModel(modelId, quant, signal);
      } catch (error) {
        const outcome = await downloadFailed(key, error, signal);
        await Promise.all([get().loadStorage(), get().loadCatalogue()]);
        return outcome;
      } finally {
        endWait(key, signal);
      }
      await afterDownload(key, () => get().catalogue.find((model) => model.id === modelId)?.role ?? null, modelId);
      return 'done';
    },

    downloadHf: async (repo, file, license, modelId, quant) => {
      const key = downloadKey(modelId, quant);
      setProgress(key, { downloaded: 0, total: 0, status: 'downloading', error: null });
      let answer: unknown;
      const signal = startWait(key);
      try {
        answer = await localEngine.downloadHfModel(repo, file, license ?? '', undefined, signal);
      } catch (error) {
        const outcome = await downloadFailed(key, error, signal);
        await Promise.all([get().loadStorage(), get().loadCatalogue()]);
        return outcome;
      } finally {
        endWait(key, signal);
      }
      const fields = answer !== null && typeof answer === 'object' ? (answer as { role?: unknown; id?: unknown }) : {};
      const role = typeof fields.role === 'string' ? fields.role : null;
      await afterDownload(key, () => role, typeof fields.id === 'string' ? fields.id : modelId);
      return 'done';
    },

    remove: async (modelId, quant) => {
      try {
        await localEngine.deleteModel(modelId, quant);
      } catch (error) {
        set({ error: errorText(error) });
        return;
      }
      setProgress(downloadKey(modelId, quant), null);
      setResumable(downloadKey(modelId, quant), false);
      await Promise.all([get().loadStorage(), get().loadCatalogue()]);
      const settings = useAiSettingsStore.getState();
      const stillInstalled = get().storage?.items.some((item) => item.id === modelId) ?? false;
      if (settings.localChatModel === modelId && !stillInstalled) {
        try {
          await settings.setLocalChatModel(null);
        } catch {
          // Logged by the settings store.
        }
      }
    },

    cancel: async (modelId, quant) => {
      // The wait ends first: the download's answer may come before the cancel's own.
      waits.get(downloadKey(modelId, quant))?.abort();
      setResumable(downloadKey(modelId, quant), true);
      try {
        await localEngine.cancelDownload(modelId, quant);
      } catch (error) {
        console.error('Failed to cancel download:', error);
      }
    },

    applyProgress: (payload) => {
      const event = readProgressEvent(payload);
      if (event === null) return;
      if (event.status === 'cancelled') setResumable(event.key, true);
      setProgress(event.key, event.status === 'cancelled' ? null : event.progress);
    },

    setPendingSemanticEnable: (pending) => set({ pendingSemanticEnable: pending }),
    clearError: () => set({ error: null }),
  };
});

/** The installed files are known (model storage was read once). */
export const selectStorageLoaded = (state: Pick<ModelsState, 'storage'>): boolean => state.storage !== null;
export const selectHasChatModel = (state: Pick<ModelsState, 'storage'>): boolean => hasInstalledRole(state.storage, 'chat');
export const selectHasEmbeddingModel = (state: Pick<ModelsState, 'storage'>): boolean => hasInstalledRole(state.storage, 'embedding');

/** While the calling component is shown, every "models:download-progress" payload reaches the store. */
export function useDownloadProgressSync(): void {
  useEffect(() => {
    try {
      return localEngine.onDownloadProgress((payload) => useModelsStore.getState().applyProgress(payload));
    } catch (error) {
      console.error('[useDownloadProgressSync] listen failed:', error);
      return undefined;
    }
  }, []);
}
