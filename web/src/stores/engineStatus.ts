// The local engine's status as the page keeps it, and what it derives from two successive readings:
// the model being loaded and the model that fell asleep.

export type EngineHealth = 'stopped' | 'starting' | 'ready' | 'unhealthy';

export interface EngineModel {
  readonly id: string;
  readonly display_name: string;
  readonly context_length?: number;
  readonly param_billions?: number | null;
  readonly quant?: string;
}

export interface EngineStatus {
  readonly backend: string;
  readonly health: EngineHealth;
  readonly current_model: EngineModel | null;
  readonly capabilities: { readonly context_length?: number } | null;
  readonly last_error: string | null;
  readonly models: readonly EngineModel[];
  readonly preferred_model: { readonly id: string; readonly display_name: string } | null;
}

export const INITIAL_ENGINE_STATUS: EngineStatus = {
  backend: 'llamacpp',
  health: 'stopped',
  current_model: null,
  capabilities: null,
  last_error: null,
  models: [],
  preferred_model: null,
};

const HEALTHS: readonly EngineHealth[] = ['stopped', 'starting', 'ready', 'unhealthy'];
const asRecord = (value: unknown): Record<string, unknown> | null => (value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null);

function modelOf(value: unknown): EngineModel | null {
  const record = asRecord(value);
  if (record === null || typeof record.id !== 'string') return null;
  return { ...(record as object), id: record.id, display_name: typeof record.display_name === 'string' ? record.display_name : record.id } as EngineModel;
}

/** The answer of `local_engine_status` read defensively; null when it is not a status at all. */
export function readEngineStatus(answer: unknown): EngineStatus | null {
  const record = asRecord(answer);
  if (record === null || !HEALTHS.includes(record.health as EngineHealth)) return null;
  const preferred = modelOf(record.preferred_model);
  return {
    backend: typeof record.backend === 'string' ? record.backend : 'llamacpp',
    health: record.health as EngineHealth,
    current_model: modelOf(record.current_model),
    capabilities: asRecord(record.capabilities),
    last_error: typeof record.last_error === 'string' && record.last_error !== '' ? record.last_error : null,
    models: Array.isArray(record.models) ? record.models.map(modelOf).filter((model): model is EngineModel => model !== null) : [],
    preferred_model: preferred === null ? null : { id: preferred.id, display_name: preferred.display_name },
  };
}

/** The name of the model being loaded: the event's model id looked up among the installed ones, else the id. */
export function startingModelName(status: EngineStatus, eventModelId: string | null): string | null {
  if (status.health !== 'starting' || eventModelId === null) return null;
  return status.models.find((model) => model.id === eventModelId)?.display_name ?? eventModelId;
}

/**
 * The model that fell asleep: set when the engine stopped without an error right after it was ready
 * with a model (the idle limit or the user unloaded it); kept while it stays stopped; cleared by any
 * other health.
 */
export function asleepModelName(previous: EngineStatus, next: EngineStatus, asleep: string | null): string | null {
  if (next.health !== 'stopped') return null;
  if (next.last_error === null && previous.health === 'ready' && previous.current_model !== null) return previous.current_model.display_name;
  return asleep;
}

/** The running model's name, else the preferred one's. */
export const shownModelName = (status: EngineStatus): string | null => status.current_model?.display_name ?? status.preferred_model?.display_name ?? null;
