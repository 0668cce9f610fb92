// The markers of a chat message that shows an annotation, traffic-light or playbook result.

import type { AnnotationTarget } from '../ostrelResults/api';
import type { MarkerMessage } from './message';
import { usePlaybookUiStore } from './playbookUiStore';
import { STATUS_COLORS, type Marker, type MarkerTarget } from './types';

export function targetFromAnnotation(target: AnnotationTarget): MarkerTarget {
  if (target.type === 'range') return { type: 'range', from: target.start_offset, to: target.end_offset };
  return { type: 'pattern', text: target.pattern, ...(target.occurrence !== undefined ? { occurrence: target.occurrence } : {}) };
}

function batchHadFailures(message: MarkerMessage): boolean {
  const result = message.trafficLightResult;
  return (result?.batchRetry?.failed?.length ?? 0) > 0 || (result?.batchPartial?.failed ?? 0) > 0;
}

/** The markers a result message stands for; none for other messages. */
export function markersFromMessage(documentId: string, message: MarkerMessage, options: { readonly showFallbacks: boolean } = { showFallbacks: usePlaybookUiStore.getState().showFallbacks }): Marker[] {
  const messageId = message.id;
  const source = { type: 'agent', messageId } as const;
  const markers: Marker[] = [];
  if (message.messageType === 'annotations_result' && message.annotationsResult !== undefined) {
    const result = message.annotationsResult;
    const deleted = new Set(result.deletedAnnotationIds ?? []);
    for (const annotation of result.annotations) {
      if (deleted.has(annotation.id)) continue;
      const edited = result.editedNotes?.[annotation.id];
      markers.push({
        id: annotation.id,
        documentId,
        source,
        semantics: 'annotation',
        target: targetFromAnnotation(annotation.target),
        color: annotation.color,
        comment: edited ?? annotation.note ?? '',
      });
    }
  } else if (message.messageType === 'traffic_light_result' && message.trafficLightResult !== undefined) {
    const result = message.trafficLightResult;
    const dismissed = new Set(result.dismissedFindingIds ?? []);
    for (const issue of result.issues) {
      if (dismissed.has(issue.id)) continue;
      const status = issue.severity === 'critical' ? 'red' : issue.severity === 'warning' ? 'yellow' : result.status;
      markers.push({
        id: `${messageId}_${issue.id}`,
        documentId,
        source,
        semantics: 'assessment',
        target: targetFromAnnotation(issue.target),
        color: STATUS_COLORS[status],
        status,
        comment: issue.description,
      });
    }
    for (const clause of result.missingClauses ?? []) {
      if (dismissed.has(clause.id)) continue;
      markers.push({
        id: `${messageId}_${clause.id}`,
        documentId,
        source,
        semantics: 'assessment',
        target: { type: 'document', label: clause.clause },
        color: STATUS_COLORS.red,
        status: 'red',
        comment: clause.reason !== '' ? `${clause.clause}: ${clause.reason}` : clause.clause,
      });
    }
    if (result.reason !== '' && result.error === undefined && !(result.status === 'green' && batchHadFailures(message))) {
      markers.push({
        id: `ind_${messageId}`,
        documentId,
        source,
        semantics: 'assessment',
        target: { type: 'pattern', text: '' },
        color: STATUS_COLORS[result.status],
        status: result.status,
        comment: result.reason,
      });
    }
  } else if (message.messageType === 'playbook_result' && message.playbookResult !== undefined) {
    const result = message.playbookResult;
    const dismissed = new Set(result.dismissedFindingIds ?? []);
    for (const position of result.positions) {
      if (dismissed.has(position.findingId)) continue;
      if (position.outcome === 'missing') {
        markers.push({
          id: `${messageId}_${position.findingId}`,
          documentId,
          source,
          semantics: 'assessment',
          target: { type: 'document', label: position.title },
          color: STATUS_COLORS.red,
          status: 'red',
          comment: '',
          position: { id: position.id, title: position.title, verdict: 'missing', priority: position.priority },
        });
        continue;
      }
      for (const evidence of position.evidence) {
        if (!evidence.verified || dismissed.has(evidence.id)) continue;
        if (evidence.verdict !== 'deviation' && !(evidence.verdict === 'fallback' && options.showFallbacks)) continue;
        const status = evidence.verdict === 'deviation' ? 'red' : 'yellow';
        markers.push({
          id: `${messageId}_${evidence.id}`,
          documentId,
          source,
          semantics: 'assessment',
          target: { type: 'pattern', text: evidence.target.text, ...(evidence.target.occurrence !== undefined ? { occurrence: evidence.target.occurrence } : {}) },
          color: STATUS_COLORS[status],
          status,
          comment: evidence.reason,
          position: { id: position.id, title: position.title, verdict: evidence.verdict, priority: position.priority },
        });
      }
    }
  }
  return markers;
}
