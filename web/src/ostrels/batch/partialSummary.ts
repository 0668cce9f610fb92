// The count of failed sections a batch result leaves, and the line the retry control shows for it.

import type { BatchPartial, BatchRetryToken } from './types';

/** None for a run without failed sections; the total comes from the token when there is one. */
export function partialSummary(failedSections: readonly unknown[] | undefined, token: BatchRetryToken | null | undefined): BatchPartial | undefined {
  const failed = failedSections?.length ?? 0;
  if (failed === 0) return undefined;
  const total = token !== null && token !== undefined ? (token.preserved ?? []).length + (token.failed ?? []).length : failed;
  return { failed, total };
}

/** The token of an entry, when it still has sections to retry. */
export function retryableToken(value: unknown): BatchRetryToken | null {
  if (typeof value !== 'object' || value === null) return null;
  const token = value as Partial<BatchRetryToken>;
  if (!Array.isArray(token.failed) || token.failed.length === 0) return null;
  return token as BatchRetryToken;
}

export function retryLine(token: BatchRetryToken): string {
  return `${token.failed.length} of ${(token.preserved ?? []).length + token.failed.length} sections couldn’t be analysed`;
}
