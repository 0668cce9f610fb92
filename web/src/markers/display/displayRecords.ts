// What the editor draws of a document's markers: one display record per marker with a range, and a
// signature of the records so that the editor is fed only when something it draws changed.

import type { TrafficStatus } from '../../ostrelResults/api';
import { displayColor, isDocumentLevel, type Marker, type MarkerSemantics } from '../types';

export interface MarkerDisplayRecord {
  readonly id: string;
  readonly from: number;
  readonly to: number;
  readonly color: string;
  readonly semantics: MarkerSemantics;
  readonly status?: TrafficStatus;
  readonly comment: string;
  readonly category?: string;
  /** Playbook markers: "Deviation", "Fallback" or "Missing", with ", accepted" for an accepted finding. */
  readonly verdictLabel?: string;
  readonly positionTitle?: string;
  /** Playbook markers: "n/total" among the same result's ranged playbook markers, when there are at least 2. */
  readonly findingOrder?: string;
  readonly accepted: boolean;
}

const VERDICT_LABELS = { deviation: 'Deviation', fallback: 'Fallback', missing: 'Missing' } as const;
const PRIORITY_RANK = { high: 0, medium: 1, low: 2 } as const;

function group(marker: Marker): number {
  if (marker.status === 'red' && !isDocumentLevel(marker)) return 0;
  if (isDocumentLevel(marker)) return 1;
  if (marker.status === 'yellow') return 2;
  if (marker.status === 'green') return 3;
  return 4;
}

/**
 * Markers in finding order: red markers in the text, then document-level ones, then yellow, then
 * green; two playbook markers of one group by priority and then by range start (unranged last);
 * everything else keeps its order.
 */
export function inFindingOrder(markers: readonly Marker[]): Marker[] {
  return markers
    .map((marker, index) => ({ marker, index }))
    .sort((a, b) => {
      const byGroup = group(a.marker) - group(b.marker);
      if (byGroup !== 0) return byGroup;
      const left = a.marker.position;
      const right = b.marker.position;
      if (left !== undefined && right !== undefined) {
        const byPriority = PRIORITY_RANK[left.priority] - PRIORITY_RANK[right.priority];
        if (byPriority !== 0) return byPriority;
        const start = (marker: Marker) => marker.resolvedRange?.from ?? Number.POSITIVE_INFINITY;
        const byStart = start(a.marker) - start(b.marker);
        if (byStart !== 0 && !Number.isNaN(byStart)) return byStart;
      }
      return a.index - b.index;
    })
    .map((entry) => entry.marker);
}

const resultOf = (marker: Marker) => (marker.source.type === 'agent' ? marker.source.messageId : '');

/** The display records of a document's markers; `isAccepted` tells a playbook finding accepted for this contract. */
export function buildDisplayRecords(markers: readonly Marker[], isAccepted: (marker: Marker) => boolean = () => false): MarkerDisplayRecord[] {
  const orderByResult = new Map<string, Marker[]>();
  for (const marker of inFindingOrder(markers)) {
    if (marker.position === undefined || marker.resolvedRange === undefined) continue;
    const list = orderByResult.get(resultOf(marker)) ?? [];
    list.push(marker);
    orderByResult.set(resultOf(marker), list);
  }
  const records: MarkerDisplayRecord[] = [];
  for (const marker of markers) {
    const range = marker.resolvedRange;
    if (range === undefined) continue;
    const accepted = marker.position !== undefined && isAccepted(marker);
    let playbook: Partial<MarkerDisplayRecord> = {};
    if (marker.position !== undefined) {
      const siblings = orderByResult.get(resultOf(marker)) ?? [];
      playbook = {
        verdictLabel: VERDICT_LABELS[marker.position.verdict] + (accepted ? ', accepted' : ''),
        positionTitle: marker.position.title,
        ...(siblings.length >= 2 ? { findingOrder: `${siblings.indexOf(marker) + 1}/${siblings.length}` } : {}),
      };
    }
    records.push({
      id: marker.id,
      from: range.from,
      to: range.to,
      color: marker.semantics === 'assessment' ? displayColor(marker) : marker.color,
      semantics: marker.semantics,
      ...(marker.status !== undefined ? { status: marker.status } : {}),
      comment: marker.comment,
      ...(marker.category !== undefined ? { category: marker.category } : {}),
      ...playbook,
      accepted,
    });
  }
  return records;
}

const FIELD_SEPARATOR = '\u001f';
const RECORD_SEPARATOR = '\u001e';

/** Each record's fields joined by U+001F, the records by U+001E. */
export function displaySignature(records: readonly MarkerDisplayRecord[]): string {
  return records
    .map((record) =>
      [record.id, record.from, record.to, record.color, record.semantics, record.status ?? '', record.comment, record.category ?? '', record.verdictLabel ?? '', record.positionTitle ?? '', record.findingOrder ?? '', record.accepted ? '1' : '0'].join(FIELD_SEPARATOR),
    )
    .join(RECORD_SEPARATOR);
}

const SEVERITY = { red: 0, yellow: 1, green: 2 } as const;

/** How severe a record is: red, yellow, green, then the rest. */
export function severityRank(record: { readonly semantics: MarkerSemantics; readonly status?: TrafficStatus }): number {
  return record.semantics === 'assessment' && record.status !== undefined ? SEVERITY[record.status] : 3;
}
