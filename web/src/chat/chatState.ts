// The chat's state and the changes made to it, as pure functions: each takes the state (or one
// entry) and answers the changes to make, or null when there are none. The store (chatStore.ts)
// applies them, and does what goes with them: the saves, the markers, the back end's calls and the
// pictures' object URLs.

import { fromRecord } from './wire';
import { MAX_PENDING_ATTACHMENTS, type ChatEntry, type InflightMessage, type PendingAttachment, type QueuedChatMessage } from './types';

export type ByDocument<T> = Readonly<Record<string, T>>;

export interface ChatState {
  readonly documents: ByDocument<readonly ChatEntry[]>;
  readonly loadingDocuments: ByDocument<boolean>;
  readonly abortControllers: ByDocument<AbortController>;
  readonly queuedMessages: ByDocument<readonly QueuedChatMessage[]>;
  readonly drafts: ByDocument<string>;
  readonly pendingAttachments: ByDocument<readonly PendingAttachment[]>;
  readonly inflight: ByDocument<InflightMessage>;
  readonly anchorMessages: ByDocument<string>;
  readonly loaded: ByDocument<true>;
}

export const EMPTY: readonly never[] = Object.freeze([]);

export const INITIAL_CHAT_STATE: ChatState = {
  documents: {},
  loadingDocuments: {},
  abortControllers: {},
  queuedMessages: {},
  drafts: {},
  pendingAttachments: {},
  inflight: {},
  anchorMessages: {},
  loaded: {},
};

export function without<T>(record: ByDocument<T>, key: string): ByDocument<T> {
  if (!(key in record)) return record;
  const { [key]: _dropped, ...rest } = record;
  return rest;
}

/** The record with `value` under `key`, or without `key` when the value is undefined. */
export function keyed<T>(record: ByDocument<T>, key: string, value: T | undefined): ByDocument<T> {
  return value === undefined ? without(record, key) : { ...record, [key]: value };
}

/** The record with `list` under `key`, or without `key` when the list is empty. */
const listed = <T>(record: ByDocument<readonly T[]>, key: string, list: readonly T[]) => keyed(record, key, list.length === 0 ? undefined : list);

export const entriesOf = (state: ChatState, documentId: string): readonly ChatEntry[] => state.documents[documentId] ?? EMPTY;

export const withEntries = (state: ChatState, documentId: string, entries: readonly ChatEntry[]): Partial<ChatState> => ({
  documents: { ...state.documents, [documentId]: entries },
});

/** The entries with one entry changed; null when the document has no entry of that id. */
export function entryUpdated(state: ChatState, documentId: string, id: string, changes: Partial<ChatEntry>): Partial<ChatState> | null {
  const entries = entriesOf(state, documentId);
  const index = entries.findIndex((entry) => entry.id === id);
  if (index < 0) return null;
  const next = [...entries];
  next[index] = { ...entries[index]!, ...changes, id, documentId } as ChatEntry;
  return withEntries(state, documentId, next);
}

/** The entries without one entry, and without the scroll anchor that named it. */
export function entryRemoved(state: ChatState, documentId: string, id: string): Partial<ChatState> {
  return {
    ...withEntries(
      state,
      documentId,
      entriesOf(state, documentId).filter((candidate) => candidate.id !== id),
    ),
    ...(state.anchorMessages[documentId] === id ? { anchorMessages: without(state.anchorMessages, documentId) } : {}),
  };
}

/** The entries of a stored history, without the Ostrel runs that were still going when it was written. */
export function readHistory(records: readonly unknown[]): ChatEntry[] {
  return records
    .map(fromRecord)
    .filter((entry): entry is ChatEntry => entry !== null)
    .filter((entry) => !(entry.messageType === 'execution_progress' && entry.status === 'executing'));
}

// Findings and annotations inside result entries.

/** The change that dismisses a finding of a playbook or traffic-light result; null when there is none to make. */
export function findingDismissed(entry: ChatEntry | undefined, findingId: string): Partial<ChatEntry> | null {
  const playbook = entry?.playbookResult;
  if (playbook !== undefined && playbook.positions.some((position) => position.findingId === findingId || position.evidence.some((evidence) => evidence.id === findingId))) {
    const dismissed = playbook.dismissedFindingIds ?? [];
    return dismissed.includes(findingId) ? null : { playbookResult: { ...playbook, dismissedFindingIds: [...dismissed, findingId] } };
  }
  const traffic = entry?.trafficLightResult;
  if (traffic !== undefined && (traffic.issues.some((issue) => issue.id === findingId) || (traffic.missingClauses ?? []).some((clause) => clause.id === findingId))) {
    const dismissed = traffic.dismissedFindingIds ?? [];
    if (!dismissed.includes(findingId)) return { trafficLightResult: { ...traffic, dismissedFindingIds: [...dismissed, findingId] } };
  }
  return null;
}

/** The change that brings a dismissed finding back; null when it is not dismissed. */
export function findingRestored(entry: ChatEntry | undefined, findingId: string): Partial<ChatEntry> | null {
  const playbook = entry?.playbookResult;
  if (playbook?.dismissedFindingIds?.includes(findingId) === true) {
    return { playbookResult: { ...playbook, dismissedFindingIds: playbook.dismissedFindingIds.filter((id) => id !== findingId) } };
  }
  const traffic = entry?.trafficLightResult;
  if (traffic?.dismissedFindingIds?.includes(findingId) === true) {
    return { trafficLightResult: { ...traffic, dismissedFindingIds: traffic.dismissedFindingIds.filter((id) => id !== findingId) } };
  }
  return null;
}

/** The change that deletes an annotation of an annotations result; null when it is deleted already. */
export function annotationDeleted(entry: ChatEntry | undefined, annotationId: string): Partial<ChatEntry> | null {
  const result = entry?.annotationsResult;
  if (result === undefined) return null;
  const deleted = result.deletedAnnotationIds ?? [];
  if (deleted.includes(annotationId)) return null;
  return { annotationsResult: { ...result, deletedAnnotationIds: [...deleted, annotationId] } };
}

/** The change that gives an annotation the note `note` (its own note: no edit kept); null when it has it. */
export function annotationNoteEdited(entry: ChatEntry | undefined, annotationId: string, note: string): Partial<ChatEntry> | null {
  const result = entry?.annotationsResult;
  if (result === undefined) return null;
  const own = result.annotations.find((annotation) => annotation.id === annotationId)?.note ?? '';
  const current = result.editedNotes?.[annotationId] ?? own;
  if (note === current) return null;
  const edited = { ...(result.editedNotes ?? {}) };
  if (note === own) delete edited[annotationId];
  else edited[annotationId] = note;
  const { editedNotes: _old, ...rest } = result;
  return { annotationsResult: Object.keys(edited).length === 0 ? rest : { ...rest, editedNotes: edited } };
}

// The omnibox's queue and pending images.

/** The queue with `message` at its end (the store keeps it within MAX_QUEUED_MESSAGES). */
export function messageQueued(state: ChatState, documentId: string, message: QueuedChatMessage): Partial<ChatState> {
  return { queuedMessages: { ...state.queuedMessages, [documentId]: [...(state.queuedMessages[documentId] ?? EMPTY), message] } };
}

/** The first queued message and the queue without it; null when the queue is empty. */
export function messageDequeued(state: ChatState, documentId: string): { readonly first: QueuedChatMessage; readonly changes: Partial<ChatState> } | null {
  const [first, ...rest] = state.queuedMessages[documentId] ?? EMPTY;
  if (first === undefined) return null;
  return { first, changes: { queuedMessages: listed(state.queuedMessages, documentId, rest) } };
}

export function messageUnqueued(state: ChatState, documentId: string, id: string): Partial<ChatState> {
  const rest = (state.queuedMessages[documentId] ?? EMPTY).filter((message) => message.id !== id);
  return { queuedMessages: listed(state.queuedMessages, documentId, rest) };
}

/** The pending images with `attachment` at their end; null when there are as many as a message takes. */
export function attachmentAdded(state: ChatState, documentId: string, attachment: PendingAttachment): Partial<ChatState> | null {
  const pending = state.pendingAttachments[documentId] ?? EMPTY;
  if (pending.length >= MAX_PENDING_ATTACHMENTS) return null;
  return { pendingAttachments: { ...state.pendingAttachments, [documentId]: [...pending, attachment] } };
}

export function attachmentRemoved(state: ChatState, documentId: string, id: string): Partial<ChatState> {
  const rest = (state.pendingAttachments[documentId] ?? EMPTY).filter((attachment) => attachment.id !== id);
  return { pendingAttachments: listed(state.pendingAttachments, documentId, rest) };
}

/**
 * A chat moved to a new document id: its entries (under the new id, after the target's), its queue
 * (after the target's), its running turn; its draft, images and anchor only where the target has
 * none. Null when the document has nothing to move. `moved` names the moved entries.
 */
export function documentMigrated(state: ChatState, fromId: string, toId: string): { readonly changes: Partial<ChatState>; readonly moved: readonly string[] } | null {
  const moved = (state.documents[fromId] ?? EMPTY).map((entry) => ({ ...entry, documentId: toId }));
  const hasAnything =
    moved.length > 0 ||
    fromId in state.queuedMessages ||
    fromId in state.loadingDocuments ||
    fromId in state.abortControllers ||
    fromId in state.inflight ||
    fromId in state.drafts ||
    fromId in state.pendingAttachments;
  if (!hasAnything) return null;
  const target = state.documents[toId] ?? EMPTY;
  const takeIfFree = <T>(record: ByDocument<T>): ByDocument<T> => {
    if (!(fromId in record)) return record;
    const rest = without(record, fromId);
    return toId in record ? rest : { ...rest, [toId]: record[fromId]! };
  };
  const move = <T>(record: ByDocument<T>): ByDocument<T> => (fromId in record ? { ...without(record, fromId), [toId]: record[fromId]! } : record);
  const queue = [...(state.queuedMessages[toId] ?? EMPTY), ...(state.queuedMessages[fromId] ?? EMPTY)];
  const changes: Partial<ChatState> = {
    documents: moved.length > 0 ? { ...without(state.documents, fromId), [toId]: [...target, ...moved] } : without(state.documents, fromId),
    loaded: moved.length > 0 || state.loaded[fromId] === true ? { ...without(state.loaded, fromId), ...(state.loaded[fromId] === true ? { [toId]: true as const } : {}) } : state.loaded,
    anchorMessages: takeIfFree(state.anchorMessages),
    drafts: takeIfFree(state.drafts),
    pendingAttachments: takeIfFree(state.pendingAttachments),
    loadingDocuments: move(state.loadingDocuments),
    abortControllers: move(state.abortControllers),
    inflight: move(state.inflight),
    queuedMessages: queue.length === 0 ? without(state.queuedMessages, fromId) : { ...without(state.queuedMessages, fromId), [toId]: queue },
  };
  return { changes, moved: moved.map((entry) => entry.id) };
}
