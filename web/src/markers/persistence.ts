// The stored form of the markers: under "ostrel-markers-v2", `{"state": {"markers": {id: marker}},
// "version": 1}`, holding only what cannot be rebuilt: the user's highlights and the agent's
// standalone markers, without ranges. Markers of results come back from their chat messages.

import type { Marker, MarkerSource, MarkerTarget } from './types';

export const MARKERS_STORAGE_KEY = 'ostrel-markers-v2';
export const MARKERS_STORAGE_VERSION = 1;

/** Whether a marker is written: a user marker or a standalone agent marker. */
export function isPersisted(marker: Marker): boolean {
  return marker.source.type === 'user' || marker.source.standalone === true;
}

function withoutRange(marker: Marker): Marker {
  if (marker.resolvedRange === undefined) return marker;
  const { resolvedRange: _range, ...rest } = marker;
  return rest;
}

export function serializeMarkers(markers: Iterable<Marker>): string {
  const stored: Record<string, Marker> = {};
  for (const marker of markers) if (isPersisted(marker)) stored[marker.id] = withoutRange(marker);
  return JSON.stringify({ state: { markers: stored }, version: MARKERS_STORAGE_VERSION });
}

type Json = Record<string, unknown>;
const isObject = (value: unknown): value is Json => value !== null && typeof value === 'object' && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function readSource(value: unknown): MarkerSource | null {
  if (!isObject(value)) return null;
  if (value.type === 'user') return { type: 'user' };
  if (value.type !== 'agent' || !isText(value.messageId)) return null;
  return { type: 'agent', messageId: value.messageId, ...(value.standalone === true ? { standalone: true } : {}) };
}

function readTarget(value: unknown): MarkerTarget | null {
  if (!isObject(value)) return null;
  switch (value.type) {
    case 'pattern':
      return isText(value.text) ? { type: 'pattern', text: value.text, ...(isNumber(value.occurrence) ? { occurrence: value.occurrence } : {}) } : null;
    case 'heading':
      return isText(value.text) ? { type: 'heading', text: value.text } : null;
    case 'lines':
    case 'range':
      return isNumber(value.from) && isNumber(value.to) ? { type: value.type, from: value.from, to: value.to } : null;
    case 'document':
      return isText(value.label) ? { type: 'document', label: value.label } : null;
    default:
      return null;
  }
}

function readPosition(value: unknown): Marker['position'] {
  if (!isObject(value) || !isText(value.id) || !isText(value.title)) return undefined;
  if (value.verdict !== 'deviation' && value.verdict !== 'fallback' && value.verdict !== 'missing') return undefined;
  if (value.priority !== 'high' && value.priority !== 'medium' && value.priority !== 'low') return undefined;
  return { id: value.id, title: value.title, verdict: value.verdict, priority: value.priority };
}

/** A stored marker checked field by field; null when it cannot be used. */
function readMarker(id: string, value: unknown): Marker | null {
  if (!isObject(value) || !isText(value.documentId)) return null;
  const source = readSource(value.source);
  const target = readTarget(value.target);
  if (source === null || target === null) return null;
  if (value.semantics !== 'annotation' && value.semantics !== 'assessment') return null;
  const status = value.status === 'green' || value.status === 'yellow' || value.status === 'red' ? value.status : undefined;
  const position = readPosition(value.position);
  return {
    id,
    documentId: value.documentId,
    source,
    semantics: value.semantics,
    target,
    color: isText(value.color) ? value.color : '',
    ...(status !== undefined ? { status } : {}),
    comment: isText(value.comment) ? value.comment : '',
    ...(isText(value.category) ? { category: value.category } : {}),
    ...(position !== undefined ? { position } : {}),
  };
}

/**
 * The markers of a stored value. Version 0 kept every marker: those derived from a message (their
 * key starts with the message id and "_", or is "ind_" and the message id) are dropped, other agent
 * markers become standalone. Any stored range is dropped; unreadable values give nothing.
 */
export function loadStoredMarkers(raw: string | null): Marker[] {
  if (raw === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!isObject(parsed) || !isObject(parsed.state) || !isObject(parsed.state.markers)) return [];
  const version = parsed.version ?? 0;
  if (version !== 0 && version !== MARKERS_STORAGE_VERSION) return [];
  const markers: Marker[] = [];
  for (const [key, value] of Object.entries(parsed.state.markers)) {
    let marker = readMarker(key, value);
    if (marker === null) continue;
    if (version === 0 && marker.source.type === 'agent') {
      const { messageId } = marker.source;
      if (key.startsWith(`${messageId}_`) || key === `ind_${messageId}`) continue;
      marker = { ...marker, source: { ...marker.source, standalone: true } };
    }
    if (isPersisted(marker)) markers.push(marker);
  }
  return markers;
}
