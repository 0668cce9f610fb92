// The local engine's settings constants and the context-window recommendation shared by the settings.

export const AGENT_LOOP_FLOOR_NUM_CTX = 4096;
export const CONTEXT_WINDOW_FALLBACK_MAX = 49152;
export const CONTEXT_WINDOW_STEP = 2048;
export const LOCAL_CONTEXT_WINDOW_MODE_DEFAULT = 'auto';
export const LOCAL_IDLE_UNLOAD_OPTIONS = [0, 5, 15, 30, 60] as const;
export const LOCAL_IDLE_UNLOAD_DEFAULT = 30;

export type IdleUnloadOption = (typeof LOCAL_IDLE_UNLOAD_OPTIONS)[number];

/** True exactly for the five idle-unload choices (minutes). */
export function isIdleUnloadOption(value: unknown): value is IdleUnloadOption {
  return typeof value === 'number' && (LOCAL_IDLE_UNLOAD_OPTIONS as readonly number[]).includes(value);
}

/** The part of a model description the recommendation reads. */
export interface ContextWindowModel {
  readonly param_billions?: number | null;
  readonly context_length?: number | null;
}

export interface ContextWindowRecommendation {
  readonly ctx: number;
  readonly label: string;
  readonly clamped: boolean;
  readonly recommendedTarget: number;
}

/**
 * The recommended context window for a model: twice a size-dependent target (24,576 tokens above 70
 * billion parameters, 16,384 above 35 billion, else 8,192), capped by the model's context length
 * (49,152 when unknown) and never below 4,096. Nothing for no model.
 */
export function recommendLocalContextWindow(model: ContextWindowModel | null | undefined): ContextWindowRecommendation | null {
  if (model === null || model === undefined) return null;
  const billions = model.param_billions ?? 0;
  const base = billions > 70 ? 24_576 : billions > 35 ? 16_384 : 8_192;
  const target = base * 2;
  const cap = model.context_length !== undefined && model.context_length !== null && model.context_length > 0
    ? model.context_length
    : CONTEXT_WINDOW_FALLBACK_MAX;
  const capped = Math.min(target, cap);
  const ctx = Math.max(AGENT_LOOP_FLOOR_NUM_CTX, capped);
  return { ctx, label: contextLabel(ctx), clamped: capped < target, recommendedTarget: ctx };
}

/** A token count as the settings write it: "16K", or the bare count below 1024. */
export function contextLabel(tokens: number): string {
  return tokens < 1024 ? String(tokens) : `${Math.round(tokens / 1024)}K`;
}
