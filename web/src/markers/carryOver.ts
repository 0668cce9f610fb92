// Carrying the user's decisions (dismissed findings, deleted annotations, edited notes) from a
// result over to the result produced again for the same message. Items are paired by what they say
// and where they point, not by their ids, which a new result numbers afresh.

import type { AnnotationTarget } from '../ostrelResults/api';
import type { MarkerMessage } from './message';

function targetKey(target: AnnotationTarget): string {
  return target.type === 'range' ? `range:${target.start_offset}:${target.end_offset}` : `pattern:${target.pattern}`;
}

type Keyed = readonly (readonly [id: string, key: string])[];

function trafficLightKeys(message: MarkerMessage): Keyed {
  const result = message.trafficLightResult;
  if (result === undefined) return [];
  return [
    ...result.issues.map((issue) => [issue.id, `${targetKey(issue.target)}\u0000${issue.description}`] as const),
    // Missing clauses are findings the user can dismiss as well; their clause names them.
    ...(result.missingClauses ?? []).map((clause) => [clause.id, `clause:${clause.clause}`] as const),
  ];
}

function annotationKeys(message: MarkerMessage): Keyed {
  return (message.annotationsResult?.annotations ?? []).map((item) => [item.id, `${targetKey(item.target)}\u0000${item.note ?? ''}`] as const);
}

function playbookKeys(message: MarkerMessage): Keyed {
  return (message.playbookResult?.positions ?? []).flatMap((position) => [
    [position.findingId, `position:${position.id}:${position.outcome}`] as const,
    ...position.evidence.map((item) => [item.id, `evidence:${position.id}:${item.verdict}:${item.quote}`] as const),
  ]);
}

/** The new result's ids paired with `oldIds`, by key; each new id is taken once, in the new order. */
function mapIds(oldIds: readonly string[], oldKeys: Keyed, newKeys: Keyed): string[] {
  const keyOfOld = new Map(oldKeys);
  const queues = new Map<string, string[]>();
  for (const [id, key] of newKeys) {
    const queue = queues.get(key);
    if (queue === undefined) queues.set(key, [id]);
    else queue.push(id);
  }
  const mapped: string[] = [];
  for (const id of oldIds) {
    const key = keyOfOld.get(id);
    const partner = key === undefined ? undefined : queues.get(key)?.shift();
    if (partner !== undefined) mapped.push(partner);
  }
  return mapped;
}

function mapNotes(oldNotes: Readonly<Record<string, string>>, oldKeys: Keyed, newKeys: Keyed): Record<string, string> {
  const ids = Object.keys(oldNotes);
  const keyOfOld = new Map(oldKeys);
  const queues = new Map<string, string[]>();
  for (const [id, key] of newKeys) queues.set(key, [...(queues.get(key) ?? []), id]);
  const mapped: Record<string, string> = {};
  for (const id of ids) {
    const key = keyOfOld.get(id);
    const partner = key === undefined ? undefined : queues.get(key)?.shift();
    if (partner !== undefined) mapped[partner] = oldNotes[id] as string;
  }
  return mapped;
}

/** `next` with the decisions of `previous` carried over; lists empty on `previous` stay as `next` has them. */
export function carryOverDecisions<T extends MarkerMessage>(previous: MarkerMessage, next: T): T {
  if (previous.messageType !== next.messageType) return next;
  if (next.messageType === 'traffic_light_result' && next.trafficLightResult !== undefined) {
    const dismissed = previous.trafficLightResult?.dismissedFindingIds ?? [];
    if (dismissed.length === 0) return next;
    return { ...next, trafficLightResult: { ...next.trafficLightResult, dismissedFindingIds: mapIds(dismissed, trafficLightKeys(previous), trafficLightKeys(next)) } };
  }
  if (next.messageType === 'playbook_result' && next.playbookResult !== undefined) {
    const dismissed = previous.playbookResult?.dismissedFindingIds ?? [];
    if (dismissed.length === 0) return next;
    return { ...next, playbookResult: { ...next.playbookResult, dismissedFindingIds: mapIds(dismissed, playbookKeys(previous), playbookKeys(next)) } };
  }
  if (next.messageType === 'annotations_result' && next.annotationsResult !== undefined) {
    const deleted = previous.annotationsResult?.deletedAnnotationIds ?? [];
    const notes = previous.annotationsResult?.editedNotes ?? {};
    const oldKeys = annotationKeys(previous);
    const newKeys = annotationKeys(next);
    return {
      ...next,
      annotationsResult: {
        ...next.annotationsResult,
        ...(deleted.length > 0 ? { deletedAnnotationIds: mapIds(deleted, oldKeys, newKeys) } : {}),
        ...(Object.keys(notes).length > 0 ? { editedNotes: mapNotes(notes, oldKeys, newKeys) } : {}),
      },
    };
  }
  return next;
}
