// The records of a document's chat: its entries (messages, answers and cards), the images of a
// message, and what waits in the omnibox (queued messages, images not yet stored).

import type { ResultMessageData } from '../ostrelResults/api';
import type { Blocker } from '../statusBar/api';

export type ChatMessageType =
  | 'user'
  | 'assistant'
  | 'text_result'
  | 'list_result'
  | 'annotations_result'
  | 'traffic_light_result'
  | 'playbook_result'
  | 'json_result'
  | 'execution_progress'
  | 'plan_result'
  | 'choice_result'
  | 'edit_review_result'
  | 'blocker_result';

export type ChatSource =
  | { readonly type: 'user' }
  /** Words the page wrote for the agent in the user's turn (a review's outcome, answers given in a card). */
  | { readonly type: 'reply' }
  | { readonly type: 'assistant' }
  | { readonly type: 'agent'; readonly toolName: string }
  | { readonly type: 'ostrel'; readonly ostrelId: string; readonly ostrelName: string; readonly ostrelIcon?: string };

export type ChatEntryStatus = 'pending' | 'executing' | 'completed' | 'applied' | 'dismissed' | 'error';

export interface ToolCall {
  readonly tool_name: string;
  readonly input: unknown;
  readonly output: string;
  readonly is_error: boolean;
}

export type AttachmentMime = 'image/png' | 'image/jpeg' | 'image/webp' | 'image/gif';

export interface ChatAttachmentMeta {
  readonly id: string;
  readonly mime: AttachmentMime;
  readonly width: number;
  readonly height: number;
  readonly byteSize: number;
  readonly name?: string;
}

export interface PendingAttachment {
  readonly id: string;
  readonly data: Blob;
  readonly objectUrl: string;
  readonly mime: AttachmentMime;
  readonly width: number;
  readonly height: number;
  readonly byteSize: number;
  readonly name?: string;
}

export interface QueuedChatMessage {
  readonly id: string;
  readonly content: string;
  readonly timestamp: number;
  readonly attachments?: readonly PendingAttachment[];
  /** A reply to the agent that waited for the running turn, not words the user typed. */
  readonly reply?: true;
}

export interface InflightMessage {
  readonly id: string;
  readonly content: string;
  readonly attachments?: readonly ChatAttachmentMeta[];
}

export type PlanStepStatus = 'pending' | 'in_progress' | 'completed' | 'skipped';

export interface PlanStep {
  readonly id: string;
  readonly description: string;
  readonly status: PlanStepStatus;
  readonly result?: string;
}

export interface PlanResultData {
  readonly title: string;
  readonly steps: readonly PlanStep[];
  readonly currentStepIndex: number;
  readonly createdAt: string;
  readonly completedAt?: string;
}

export interface ChoiceOption {
  readonly value: string;
  readonly label: string;
  readonly description?: string;
}

export interface ChoicePrompt {
  readonly id: string;
  readonly question: string;
  readonly type: 'choice' | 'text' | 'confirm';
  readonly options?: readonly ChoiceOption[];
  readonly default?: string;
  readonly required?: boolean;
  readonly answer?: string;
}

export interface ChoiceResultData {
  readonly context?: string;
  readonly prompts: readonly ChoicePrompt[];
  readonly status: 'pending' | 'answered';
  readonly answeredAt?: string;
}

export type EditReviewStatus = 'pending' | 'accepted' | 'rejected' | 'partial';

export interface EditReviewResultData {
  readonly editSetId: string;
  readonly summary: string;
  readonly editCount: number;
  readonly status: EditReviewStatus;
  readonly acceptedCount?: number;
  readonly rejectedCount?: number;
  readonly rejectedDetails?: readonly { readonly oldText: string; readonly newText: string }[];
}

export interface BlockerResultData extends Blocker {
  readonly retryInfo?: unknown;
}

export interface ContentTruncation {
  readonly injectedWords: number;
  readonly totalWords: number;
}

export interface MemoryChanges {
  readonly addedRules: readonly string[];
  readonly rulesBefore: readonly string[];
  readonly undone?: boolean;
}

/** The payloads of the cards; one of them is set on a card entry. */
export interface ChatResultFields extends ResultMessageData {
  readonly executionProgress?: Record<string, unknown>;
  readonly planResult?: PlanResultData;
  readonly choiceResult?: ChoiceResultData;
  readonly editReviewResult?: EditReviewResultData;
  readonly blockerResult?: BlockerResultData;
}

/** What a result entry carries beside its payload (kept in the record's `resultData` as well). */
export interface ChatEntryExtras {
  readonly contentTruncation?: ContentTruncation;
  readonly memoryChanges?: MemoryChanges;
  readonly batchRetry?: unknown;
  readonly batchPartial?: unknown;
  readonly cutOff?: boolean;
  readonly derivedFrom?: unknown;
  readonly attachmentsOmitted?: boolean;
}

export interface ChatEntry extends ChatResultFields, ChatEntryExtras {
  readonly id: string;
  readonly documentId: string;
  readonly messageType: ChatMessageType;
  readonly source: ChatSource;
  readonly createdAt: string;
  readonly content?: string;
  readonly thinking?: string;
  readonly status?: ChatEntryStatus;
  readonly isActive?: boolean;
  readonly toolCalls?: readonly ToolCall[];
  readonly attachments?: readonly ChatAttachmentMeta[];
  readonly inputContext?: unknown;
}

/** An entry as a caller hands it to the store: the store gives the id and time. */
export type NewChatEntry = Omit<ChatEntry, 'id' | 'documentId' | 'createdAt'> & { readonly id?: string };

export const MAX_QUEUED_MESSAGES = 5;
export const MAX_PENDING_ATTACHMENTS = 8;

/** The three entry types whose results show markers in the document. */
export const MARKER_ENTRY_TYPES: readonly ChatMessageType[] = ['annotations_result', 'traffic_light_result', 'playbook_result'];
