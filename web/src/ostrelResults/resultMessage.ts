// The chat message that shows a typed result: its message type, whether its markers are switched on
// when it arrives, and its one data field. The fields the user's decisions add later (dismissed
// findings, deleted annotations, edited notes) and a batch run's failures live on the same records.

import type { AnnotationTarget, MissingCheck, OstrelResult, OutputType, PlaybookVerdictDocument, TrafficStatus } from './types';

export type ResultMessageType = 'text_result' | 'list_result' | 'traffic_light_result' | 'annotations_result' | 'json_result' | 'playbook_result';

export interface TrafficLightIssue {
  readonly id: string;
  readonly description: string;
  readonly target: AnnotationTarget;
  readonly severity: 'critical' | 'warning' | 'info';
}

export interface TrafficLightMissingClause {
  readonly id: string;
  readonly clause: string;
  readonly reason: string;
}

export interface TrafficLightMessageData {
  readonly status: TrafficStatus;
  readonly reason: string;
  readonly error?: string;
  readonly issues: readonly TrafficLightIssue[];
  readonly missingClauses?: readonly TrafficLightMissingClause[];
  readonly missingCheck?: MissingCheck;
  readonly dismissedFindingIds?: readonly string[];
  /** The retry token of a batch run that left sections failed. */
  readonly batchRetry?: { readonly failed?: readonly unknown[] } | null;
  readonly batchPartial?: { readonly failed?: number } | null;
}

export interface MessageAnnotation {
  readonly id: string;
  readonly type: string;
  readonly color: string;
  readonly note: string;
  readonly target: AnnotationTarget;
}

export interface AnnotationsMessageData {
  readonly summary: string;
  readonly failed?: boolean;
  readonly annotations: readonly MessageAnnotation[];
  readonly deletedAnnotationIds?: readonly string[];
  readonly editedNotes?: Readonly<Record<string, string>>;
}

export interface PlaybookMessageData extends PlaybookVerdictDocument {
  readonly durationMs?: number;
  readonly dismissedFindingIds?: readonly string[];
}

export interface ListItem {
  readonly id: string;
  readonly label: string;
  readonly selected: boolean;
}

export interface ResultMessageData {
  readonly textResult?: { readonly text: string; readonly executionTimeMs?: number; readonly tokens?: number };
  readonly listResult?: { readonly items: readonly ListItem[]; readonly listType: 'suggestions' };
  readonly trafficLightResult?: TrafficLightMessageData;
  readonly annotationsResult?: AnnotationsMessageData;
  readonly jsonResult?: { readonly data: unknown };
  readonly playbookResult?: PlaybookMessageData;
}

export interface ResultMessage extends ResultMessageData {
  readonly messageType: ResultMessageType;
  readonly shouldAutoActivate: boolean;
}

function annotationsSummary(count: number): string {
  return `${count} ${count === 1 ? 'annotation' : 'annotations'}`;
}

export function resultToMessage(result: OstrelResult, executionTimeMs?: number, tokens?: number): ResultMessage {
  switch (result.type) {
    case 'text':
      return {
        messageType: 'text_result',
        shouldAutoActivate: false,
        textResult: { text: result.content, ...(executionTimeMs !== undefined ? { executionTimeMs } : {}), ...(tokens !== undefined ? { tokens } : {}) },
      };
    case 'list':
      return {
        messageType: 'list_result',
        shouldAutoActivate: false,
        listResult: { items: result.items.map((label, index) => ({ id: `item_${index}`, label, selected: false })), listType: 'suggestions' },
      };
    case 'traffic_light':
      return {
        messageType: 'traffic_light_result',
        shouldAutoActivate: result.error === undefined,
        trafficLightResult: {
          status: result.overall,
          reason: result.summary,
          ...(result.error !== undefined ? { error: result.error } : {}),
          issues: result.assessments.map((assessment, index) => ({
            id: `assessment_${index}`,
            description: assessment.reason,
            target: { type: 'pattern', pattern: assessment.target.text, match_all: false },
            severity: assessment.status === 'red' ? 'critical' : 'warning',
          })),
          ...(result.missingClauses !== undefined
            ? { missingClauses: result.missingClauses.map((item, index) => ({ id: `missing_${index}`, clause: item.clause, reason: item.reason })) }
            : {}),
          ...(result.missingCheck !== undefined ? { missingCheck: result.missingCheck } : {}),
        },
      };
    case 'annotations':
      return {
        messageType: 'annotations_result',
        shouldAutoActivate: result.error === undefined,
        annotationsResult: {
          summary: result.error ?? annotationsSummary(result.items.length),
          ...(result.error !== undefined ? { failed: true } : {}),
          annotations: result.items.map((item) => ({ id: item.id, type: item.annotation_type, color: item.color, note: item.note, target: item.target })),
        },
      };
    case 'json':
      return { messageType: 'json_result', shouldAutoActivate: false, jsonResult: { data: result.data } };
    case 'playbook_verdicts':
      return {
        messageType: 'playbook_result',
        shouldAutoActivate: true,
        playbookResult: { ...result.data, ...(executionTimeMs !== undefined ? { durationMs: executionTimeMs } : {}) },
      };
  }
}

const OUTPUT_TYPES: Readonly<Record<ResultMessageType, OutputType>> = {
  text_result: 'text',
  list_result: 'list',
  traffic_light_result: 'traffic_light',
  annotations_result: 'annotations',
  json_result: 'json',
  playbook_result: 'playbook_verdicts',
};

/** The output type that produced a stored result message, for running it again. */
export function messageTypeToOutputType(messageType: string): OutputType | null {
  return Object.hasOwn(OUTPUT_TYPES, messageType) ? OUTPUT_TYPES[messageType as ResultMessageType] : null;
}

export type ExecutionMode = 'local' | 'cloud';

/** Records where a playbook run executed and, when local, the model's display name (else its id). */
export function tagPlaybookMode(result: OstrelResult, mode: ExecutionMode, localModel?: { readonly id: string; readonly name?: string | null } | null): OstrelResult {
  if (result.type !== 'playbook_verdicts') return result;
  const modelName = mode === 'local' && localModel !== null && localModel !== undefined ? (localModel.name ?? localModel.id) : null;
  return { ...result, data: { ...result.data, mode, modelName } };
}
