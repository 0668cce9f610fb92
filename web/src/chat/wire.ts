// An entry's stored form (the back end's chat-message record) and back. The card payload travels in
// `resultData` under its own key, with the extras beside it; everything else keeps its own key.

import type { ChatEntry, ChatEntryExtras, ChatMessageType, ChatResultFields, ChatSource } from './types';

/** The payload keys, in the order the first one that is set is taken. */
export const RESULT_KEYS = [
  'textResult',
  'listResult',
  'annotationsResult',
  'trafficLightResult',
  'playbookResult',
  'jsonResult',
  'executionProgress',
  'blockerResult',
  'planResult',
  'choiceResult',
  'editReviewResult',
] as const satisfies readonly (keyof ChatResultFields)[];

const EXTRA_KEYS = ['contentTruncation', 'memoryChanges', 'batchRetry', 'batchPartial', 'derivedFrom', 'attachmentsOmitted'] as const satisfies readonly (keyof ChatEntryExtras)[];

export interface ChatMessageRecord {
  readonly id: string;
  readonly documentId: string;
  readonly messageType: string;
  readonly source: unknown;
  readonly createdAt: string;
  readonly content: string | null;
  readonly thinking: string | null;
  readonly resultData: Record<string, unknown> | null;
  readonly toolCalls: unknown;
  readonly attachments: unknown;
  readonly inputContext: unknown;
  readonly status: string | null;
  readonly isActive: boolean | null;
  readonly annotationCount: number;
}

const present = (value: unknown): boolean => value !== undefined && value !== null;

function annotationCount(entry: ChatEntry): number {
  if (entry.annotationsResult !== undefined) return entry.annotationsResult.annotations.length;
  if (entry.trafficLightResult !== undefined) return entry.trafficLightResult.issues.length;
  return 0;
}

function resultDataOf(entry: ChatEntry): Record<string, unknown> | null {
  const data: Record<string, unknown> = {};
  const key = RESULT_KEYS.find((candidate) => present(entry[candidate]));
  if (key !== undefined) data[key] = entry[key];
  for (const extra of EXTRA_KEYS) if (present(entry[extra])) data[extra] = entry[extra];
  if (entry.cutOff === true) data.cutOff = true;
  return Object.keys(data).length === 0 ? null : data;
}

export function toRecord(entry: ChatEntry): ChatMessageRecord {
  return {
    id: entry.id,
    documentId: entry.documentId,
    messageType: entry.messageType,
    source: entry.source,
    createdAt: entry.createdAt,
    content: entry.content ?? null,
    thinking: entry.thinking ?? null,
    resultData: resultDataOf(entry),
    toolCalls: entry.toolCalls ?? null,
    attachments: entry.attachments ?? null,
    inputContext: entry.inputContext ?? null,
    status: entry.status ?? null,
    isActive: entry.isActive ?? null,
    annotationCount: annotationCount(entry),
  };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The entry of a stored record; null for a record without an id, document id or type. */
export function fromRecord(value: unknown): ChatEntry | null {
  if (!isObject(value)) return null;
  const { id, documentId, messageType, createdAt } = value;
  if (typeof id !== 'string' || typeof documentId !== 'string' || typeof messageType !== 'string') return null;
  const entry: Record<string, unknown> = {
    id,
    documentId,
    messageType: messageType as ChatMessageType,
    source: (isObject(value.source) ? value.source : { type: messageType === 'user' ? 'user' : 'assistant' }) as ChatSource,
    createdAt: typeof createdAt === 'string' ? createdAt : new Date(0).toISOString(),
  };
  for (const key of ['content', 'thinking', 'status'] as const) if (typeof value[key] === 'string') entry[key] = value[key];
  for (const key of ['toolCalls', 'attachments'] as const) if (Array.isArray(value[key])) entry[key] = value[key];
  if (present(value.inputContext)) entry.inputContext = value.inputContext;
  if (typeof value.isActive === 'boolean') entry.isActive = value.isActive;
  const data = value.resultData;
  if (isObject(data)) {
    const key = RESULT_KEYS.find((candidate) => present(data[candidate]));
    if (key !== undefined) entry[key] = data[key];
    for (const extra of EXTRA_KEYS) if (present(data[extra])) entry[extra] = data[extra];
    if (data.cutOff === true) entry.cutOff = true;
  }
  return entry as unknown as ChatEntry;
}
