// The size of a source as the insert step tells it, and why a source is refused.

/** "N B" below 1 KiB, whole "KB" below 1 MiB, else "MB" with one decimal. */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export interface SplitEstimate {
  readonly will_batch?: boolean;
  readonly execution_available?: boolean;
  readonly local_ctx_unavailable?: boolean;
}

/** The refusal of a source that must be split but cannot be; null when it can run. */
export function sourceRefusal(estimate: SplitEstimate | null): string | null {
  if (estimate?.will_batch !== true || estimate.execution_available === true) return null;
  return estimate.local_ctx_unavailable === true ? 'Too long for the local model’s context window.' : 'This Ostrel can’t be split, and the source is too long.';
}
