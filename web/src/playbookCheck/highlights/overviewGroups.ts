// The groups the highlights overview lists for a document: assessments by status (with the markers
// not found in the document right after the red ones) and annotations by colour, and the flat order
// the overview's stepper moves through.

import { inFindingOrder, isDocumentLevel, STATUS_COLORS, type Marker } from '../../markers/api';
import type { TrafficStatus } from '../../ostrelResults/api';
import { ANNOTATION_COLORS } from '../../ostrels/api';

export interface OverviewGroup {
  readonly key: string;
  readonly label: string;
  readonly color: string;
  readonly markers: readonly Marker[];
}

const STATUS_ORDER: readonly TrafficStatus[] = ['red', 'yellow', 'green'];
const PLAYBOOK_LABELS: Readonly<Record<TrafficStatus, string>> = { red: 'Deviation', yellow: 'Fallback', green: 'Aligned' };
const PLAIN_LABELS: Readonly<Record<TrafficStatus, string>> = { red: 'Risk', yellow: 'Review', green: 'Safe' };

/** The markers the overview lists: every one of the kind but the overall indicator. */
export function listedMarkers(markers: readonly Marker[], semantics: Marker['semantics']): Marker[] {
  return markers.filter((marker) => marker.semantics === semantics && !(marker.target.type === 'pattern' && marker.target.text === ''));
}

export function assessmentGroups(markers: readonly Marker[]): OverviewGroup[] {
  const listed = inFindingOrder(listedMarkers(markers, 'assessment'));
  const groups: OverviewGroup[] = [];
  for (const status of STATUS_ORDER) {
    const inText = listed.filter((marker) => marker.status === status && marker.target.type !== 'document');
    if (inText.length > 0) {
      const label = inText.every((marker) => marker.position !== undefined) ? PLAYBOOK_LABELS[status] : PLAIN_LABELS[status];
      groups.push({ key: status, label, color: STATUS_COLORS[status], markers: inText });
    }
    if (status === 'red') {
      const absent = listed.filter((marker) => marker.target.type === 'document');
      if (absent.length > 0) groups.push({ key: 'document', label: 'Not in document', color: STATUS_COLORS.red, markers: absent });
    }
  }
  return groups;
}

const LEGACY_COLORS: Readonly<Record<string, string>> = { '#ffeb3b': '#eab308' };
const colorKey = (color: string) => {
  const key = color.trim().toLowerCase();
  return LEGACY_COLORS[key] ?? key;
};

export function annotationGroups(markers: readonly Marker[]): OverviewGroup[] {
  const byColor = new Map<string, Marker[]>();
  for (const marker of listedMarkers(markers, 'annotation')) {
    const key = colorKey(marker.color);
    byColor.set(key, [...(byColor.get(key) ?? []), marker]);
  }
  const start = (marker: Marker) => marker.resolvedRange?.from ?? Number.POSITIVE_INFINITY;
  return [...byColor]
    .sort((a, b) => b[1].length - a[1].length)
    .map(([key, list]) => ({
      key,
      label: ANNOTATION_COLORS.find((color) => color.border === key)?.name ?? key,
      color: key,
      markers: [...list].sort((a, b) => start(a) - start(b)),
    }));
}

/** The stepper's order: the groups' items with a range or without a place in the text. */
export function flatOrder(groups: readonly OverviewGroup[]): Marker[] {
  return groups.flatMap((group) => group.markers).filter((marker) => marker.resolvedRange !== undefined || isDocumentLevel(marker));
}
