// One reader of the local engine's status shared by every component that shows it: it asks
// `local_engine_status` when its first user appears, once per "local-engine:status" event and
// whenever the installed models change, and stops when its last user goes away. The newest answer
// wins; an answer that arrives after the last user left, or a failed read, changes nothing.

import { useEffect } from 'react';
import { create } from 'zustand';
import { localEngine } from '../ipc/api';
import { useModelsStore } from '../stores/modelsStore';
import { asleepModelName, INITIAL_ENGINE_STATUS, readEngineStatus, startingModelName, type EngineStatus } from '../stores/engineStatus';

export interface EngineStatusReaderState {
  status: EngineStatus;
  startingModel: string | null;
  asleepModel: string | null;
  /** When the engine last went from "starting" to "ready" (ms), while it stays ready. */
  readyAt: number | null;
  /** When the current asleep model fell asleep (ms). */
  asleepAt: number | null;
  /** The model id the last status event named. */
  eventModel: string | null;
  refresh(): Promise<void>;
}

let users = 0;
let latestRequest = 0;
let stop: (() => void) | null = null;

export const useEngineStatusStore = create<EngineStatusReaderState>()((set, get) => ({
  status: INITIAL_ENGINE_STATUS,
  startingModel: null,
  asleepModel: null,
  readyAt: null,
  asleepAt: null,
  eventModel: null,
  refresh: async () => {
    const request = ++latestRequest;
    let answer: unknown;
    try {
      answer = await localEngine.status();
    } catch (error) {
      console.warn('Failed to read local engine status:', error);
      return;
    }
    if (request !== latestRequest || users === 0) return;
    const next = readEngineStatus(answer);
    if (next === null) {
      console.warn('Failed to read local engine status:', answer);
      return;
    }
    const previous = get();
    const asleep = asleepModelName(previous.status, next, previous.asleepModel);
    const now = Date.now();
    set({
      status: next,
      startingModel: startingModelName(next, previous.eventModel),
      asleepModel: asleep,
      asleepAt: asleep === null ? null : asleep !== previous.asleepModel || previous.asleepAt === null ? now : previous.asleepAt,
      readyAt: next.health !== 'ready' ? null : previous.status.health === 'starting' ? now : previous.readyAt,
    });
  },
}));

function startReading(): () => void {
  const store = useEngineStatusStore;
  const stopEvents = localEngine.onEngineStatus((payload) => {
    const model = payload !== null && typeof payload === 'object' ? (payload as { model?: unknown }).model : undefined;
    store.setState({ eventModel: typeof model === 'string' && model !== '' ? model : null });
    void store.getState().refresh();
  });
  const stopModels = useModelsStore.subscribe((state, previous) => {
    if (state.storage !== previous.storage) void store.getState().refresh();
  });
  void store.getState().refresh();
  return () => {
    stopEvents();
    stopModels();
  };
}

/** Takes part in the shared reader for as long as the component lives. */
export function useEngineStatusReader(): void {
  useEffect(() => {
    users += 1;
    if (users === 1) stop = startReading();
    return () => {
      users -= 1;
      if (users === 0) {
        stop?.();
        stop = null;
      }
    };
  }, []);
}
