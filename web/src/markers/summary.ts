// The assessment summary of a document that the overview chips show.

import type { TrafficStatus } from '../ostrelResults/api';
import type { Marker } from './types';

export interface AssessmentSummary {
  readonly overall: TrafficStatus;
  readonly counts: { readonly green: number; readonly yellow: number; readonly red: number };
  readonly timestamp: string;
}

const isOverallIndicator = (marker: Marker) => marker.target.type === 'pattern' && marker.target.text === '';

/** The summary of a document's markers, or null when no assessment counts. */
export function summarize(markers: readonly Marker[], now: Date = new Date()): AssessmentSummary | null {
  const counts = { green: 0, yellow: 0, red: 0 };
  let counted = 0;
  for (const marker of markers) {
    if (marker.semantics !== 'assessment' || marker.status === undefined || isOverallIndicator(marker)) continue;
    counts[marker.status] += 1;
    counted += 1;
  }
  if (counted === 0) return null;
  const overall: TrafficStatus = counts.red > 0 ? 'red' : counts.yellow > 0 ? 'yellow' : 'green';
  return { overall, counts, timestamp: now.toISOString() };
}

export function sameSummary(a: AssessmentSummary | null | undefined, b: AssessmentSummary | null | undefined): boolean {
  if (a === null || a === undefined || b === null || b === undefined) return (a ?? null) === (b ?? null);
  return a.overall === b.overall && a.counts.green === b.counts.green && a.counts.yellow === b.counts.yellow && a.counts.red === b.counts.red;
}
