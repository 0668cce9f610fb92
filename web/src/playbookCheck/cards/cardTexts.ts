// The texts of the playbook result card that come from numbers: the subject line, the decisions
// line, the discarded findings and the highlight badge.

import type { PlaybookMessageData } from '../../ostrelResults/api';
import { positionCount } from '../dialog/inspection';

export function durationText(ms: number): string {
  const seconds = Math.max(1, Math.round(ms / 1000));
  if (seconds < 60) return `${seconds} s`;
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return rest === 0 ? `${minutes} min` : `${minutes} min ${rest} s`;
}

export function subjectLine(result: PlaybookMessageData): string {
  const parts: string[] = [];
  if (result.mode === 'cloud') parts.push('Cloud');
  if (result.mode === 'local') parts.push('Local');
  if (result.mode === 'local' && typeof result.modelName === 'string' && result.modelName !== '') parts.push(result.modelName);
  parts.push(positionCount(result.positions.length));
  if (result.durationMs !== undefined) parts.push(durationText(result.durationMs));
  return parts.join(' · ');
}

export function decideLine(toDecide: number, progress: { decided: number; total: number }): string {
  const head = toDecide === 0 ? 'Nothing to decide on.' : `${toDecide} to decide on.`;
  return progress.total > 0 ? `${head} Decided ${progress.decided} of ${progress.total}.` : head;
}

export function discardedLine(dropped: number): string | null {
  if (dropped <= 0) return null;
  return dropped === 1 ? '1 finding from the model was not usable and was discarded.' : `${dropped} findings from the model were not usable and were discarded.`;
}

const plural = (count: number, noun: string) => `${noun}${count === 1 ? '' : 's'}`;

/** The badge of n in-text findings of which r hold a range. */
export function highlightBadge(total: number, resolved: number): { readonly ok: boolean; readonly text: string } | null {
  if (total === 0) return null;
  if (resolved === total) return { ok: true, text: `✓ ${total} ${plural(total, 'highlight')} applied` };
  if (resolved === 0) return { ok: false, text: `⚠ ${total} ${plural(total, 'issue')} found, but no fragments matched in the document` };
  const missing = total - resolved;
  return { ok: false, text: `⚠ ${resolved} of ${total} highlights applied (${missing} ${plural(missing, 'fragment')} not found)` };
}

export const NOT_APPLIED_EXCEPTIONS = 'This file carries exceptions that are not applied. Review them in Document Details.';
export const OTHER_WORDING = 'An earlier exception covered different wording.';
export const OTHER_DOCUMENT = 'An exception from another document is not applied here.';
export const REVIEW_EXCEPTIONS_FIRST = 'Review the exceptions that came with this file first (Document Details).';
