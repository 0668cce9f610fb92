// Markers: the page's annotations and assessments of a document's text.

import type { TrafficStatus } from '../ostrelResults/api';

export type MarkerTarget =
  | { readonly type: 'pattern'; readonly text: string; readonly occurrence?: number }
  | { readonly type: 'heading'; readonly text: string }
  | { readonly type: 'lines'; readonly from: number; readonly to: number }
  | { readonly type: 'range'; readonly from: number; readonly to: number }
  | { readonly type: 'document'; readonly label: string };

export type MarkerSource = { readonly type: 'agent'; readonly messageId: string; readonly standalone?: boolean } | { readonly type: 'user' };

export type MarkerSemantics = 'annotation' | 'assessment';

export interface MarkerPosition {
  readonly id: string;
  readonly title: string;
  readonly verdict: 'deviation' | 'fallback' | 'missing';
  readonly priority: 'high' | 'medium' | 'low';
}

export interface TextRange {
  readonly from: number;
  readonly to: number;
}

export interface Marker {
  readonly id: string;
  readonly documentId: string;
  readonly source: MarkerSource;
  readonly semantics: MarkerSemantics;
  readonly target: MarkerTarget;
  readonly color: string;
  readonly status?: TrafficStatus;
  readonly comment: string;
  readonly category?: string;
  readonly position?: MarkerPosition;
  /** Offsets in the document's current text; absent while unresolved, never stored. */
  readonly resolvedRange?: TextRange;
}

/** A marker as given to the store: its id may be left for the store to make. */
export type MarkerInput = Omit<Marker, 'id'> & { readonly id?: string };

export const STATUS_COLORS: Readonly<Record<TrafficStatus, string>> = {
  green: 'var(--signal-safe)',
  yellow: 'var(--signal-review)',
  red: 'var(--signal-risk)',
};

export const STATUS_LABELS: Readonly<Record<TrafficStatus, string>> = { green: 'Safe', yellow: 'Review', red: 'Risk' };

export const RISK_TEXT_COLOR = 'var(--signal-risk-text)';

/** A colour at a percentage over transparent. */
export function tint(color: string, percent: number): string {
  return `color-mix(in srgb, ${color} ${percent}%, transparent)`;
}

/** The colour a marker is shown in: its status's for an assessment with one, else its own. */
export function displayColor(marker: Pick<Marker, 'semantics' | 'status' | 'color'>): string {
  return marker.semantics === 'assessment' && marker.status !== undefined ? STATUS_COLORS[marker.status] : marker.color;
}

/** A marker with no place in the text: a document target, or the overall indicator's empty pattern. */
export function isDocumentLevel(marker: Pick<Marker, 'target'>): boolean {
  return marker.target.type === 'document' || (marker.target.type === 'pattern' && marker.target.text === '');
}
