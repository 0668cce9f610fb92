// The input the back end's remediation command takes for a passage, in the order it is sent.

import type { Marker } from '../markers/api';

export interface RemediationInput {
  readonly anchored_text: string;
  readonly comment: string;
  readonly status: string;
  readonly category: string;
  readonly severity: string;
  readonly preferred?: string;
  readonly model_wording?: string;
}

/** What a playbook finding adds: the position's preferred wording and, when the playbook gives one, its model wording. */
export interface PlaybookWording {
  readonly preferred: string;
  readonly modelWording?: string;
}

const QUOTE_PAIRS: readonly (readonly [string, string])[] = [
  ['"', '"'],
  ['\u201c', '\u201d'],
  ['\u201e', '\u201d'],
  ['\u201e', '\u201c'],
  ['\u00ab', '\u00bb'],
];

/** The text trimmed, with one pair of enclosing quotes taken off (and the inside trimmed again). */
export function withoutEnclosingQuotes(text: string): string {
  const trimmed = text.trim();
  if (trimmed.length < 2) return trimmed;
  for (const [open, close] of QUOTE_PAIRS) {
    if (trimmed.startsWith(open) && trimmed.endsWith(close)) return trimmed.slice(open.length, trimmed.length - close.length).trim();
  }
  return trimmed;
}

export function remediationInput(passage: string, marker: Pick<Marker, 'comment' | 'status' | 'category'> | null, instruction?: string, wording?: PlaybookWording | null): RemediationInput {
  const given = instruction?.trim() ?? '';
  const input: RemediationInput = {
    anchored_text: passage,
    comment: (given !== '' ? given : (marker?.comment ?? '')).trim(),
    status: marker?.status ?? '',
    category: marker?.category ?? '',
    severity: '',
  };
  if (wording === null || wording === undefined) return input;
  const modelWording = wording.modelWording === undefined ? '' : withoutEnclosingQuotes(wording.modelWording);
  return { ...input, preferred: wording.preferred.trim(), ...(modelWording !== '' ? { model_wording: modelWording } : {}) };
}
