// The items of the status bar's activity line, from the engine status and the indexing figures, and
// which one the line shows when the set changes.

import type { AiMode } from './availability';
import type { EngineStatus } from '../stores/engineStatus';

export type ActivityTone = 'error' | 'activity' | 'success' | 'info';

export interface ActivityItem {
  readonly key: string;
  readonly text: string;
  readonly detail: string;
  readonly tone: ActivityTone;
}

export const ENGINE_READY_FLASH_MS = 6_000;
export const INDEX_DONE_FLASH_MS = 5_000;
export const ENGINE_ASLEEP_FLASH_MS = 10_000;
export const ROTATE_MS = 4_000;

export interface ActivityInputs {
  readonly mode: AiMode;
  readonly engine: EngineStatus;
  readonly startingModel: string | null;
  readonly indexingEnabled: boolean;
  readonly queuePending: number;
  readonly queueProcessing: number;
  /** The last indexing progress event said "processing". */
  readonly progressProcessing: boolean;
  /** The flashes that are on now (their timing is the caller's). */
  readonly engineReadyFlash: boolean;
  readonly indexDoneFlash: boolean;
  readonly asleepModel: string | null;
  readonly asleepFlash: boolean;
}

export const documentCount = (count: number): string => (count === 1 ? '1 document' : `${count} documents`);

/** Whether the indexing figures show work going on (processing, or waiting in the queue). */
export const indexingBusy = (inputs: Pick<ActivityInputs, 'queuePending' | 'queueProcessing' | 'progressProcessing'>): boolean =>
  inputs.queueProcessing > 0 || inputs.progressProcessing || inputs.queuePending > 0;

/** The items in their order. */
export function activityItems(inputs: ActivityInputs): ActivityItem[] {
  const items: ActivityItem[] = [];
  const local = inputs.mode === 'local';
  const { engine } = inputs;
  if (local && engine.health === 'unhealthy') {
    items.push({ key: 'engine-error', text: 'Engine error', detail: engine.last_error ?? 'The local AI engine stopped responding.', tone: 'error' });
  }
  if (local && engine.health === 'starting') {
    const name = inputs.startingModel ?? engine.preferred_model?.display_name ?? 'the model';
    items.push({ key: 'engine-starting', text: `Warming up ${name}`, detail: 'Loading the model into memory. This takes a few seconds.', tone: 'activity' });
  }
  if (inputs.indexingEnabled) {
    const count = inputs.queuePending + inputs.queueProcessing;
    if (inputs.queueProcessing > 0 || inputs.progressProcessing) {
      items.push({
        key: 'indexing',
        text: count > 0 ? `Indexing ${documentCount(count)}` : 'Indexing documents',
        detail: 'Building the semantic search index. Keyword search works meanwhile.',
        tone: 'activity',
      });
    } else if (inputs.queuePending > 0) {
      items.push({ key: 'indexing', text: `${documentCount(inputs.queuePending)} queued for indexing`, detail: 'Queued for the semantic search index.', tone: 'activity' });
    }
  }
  if (local && inputs.engineReadyFlash && engine.health === 'ready' && engine.current_model !== null) {
    items.push({ key: 'engine-ready', text: `${engine.current_model.display_name} ready`, detail: 'Loaded and answering on this computer.', tone: 'success' });
  }
  if (inputs.indexingEnabled && inputs.indexDoneFlash && !indexingBusy(inputs)) {
    items.push({ key: 'index-done', text: 'Search index up to date', detail: 'Every document is indexed for semantic search.', tone: 'success' });
  }
  if (local && inputs.asleepFlash && inputs.asleepModel !== null) {
    items.push({
      key: 'engine-asleep',
      text: `${inputs.asleepModel} asleep, wakes on the next question`,
      detail: 'Unloaded to free memory. The next question loads it again in a few seconds.',
      tone: 'info',
    });
  }
  return items;
}

/** The item to show after the set changed: the first one that is new, else the first. */
export function indexAfterChange(previousKeys: readonly string[], items: readonly ActivityItem[]): number {
  const fresh = items.findIndex((item) => !previousKeys.includes(item.key));
  return fresh === -1 ? 0 : fresh;
}
