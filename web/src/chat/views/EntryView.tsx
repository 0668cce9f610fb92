// One chat entry drawn by the view for its type. The result cards of Ostrel runs and playbook checks
// install their renderer here; until one is installed such entries are drawn as answers.

import type { ReactNode } from 'react';
import type { BlockerAction } from '../../statusBar/api';
import { AssistantMessage } from './AssistantMessage';
import { ReplyLine, UserMessage } from './UserMessage';
import { PlanCard } from '../cards/PlanCard';
import { ChoiceCard } from '../cards/ChoiceCard';
import { EditReviewCard } from '../cards/EditReviewCard';
import { BlockerCard } from '../cards/BlockerCard';
import { TurnErrorCard } from '../cards/TurnErrorCard';
import type { ChatEntry } from '../types';

export interface EntryHandlers {
  readonly onBlockerAction: (action: BlockerAction, retryInfo?: unknown) => void;
  readonly onAnswer: (entryId: string, answers: Record<string, string>) => Promise<void>;
  /** Asks a failed chat turn again. */
  readonly onRetryTurn: (entryId: string) => void;
  readonly editorDocumentId: string | null;
  readonly isLatestResult: boolean;
  readonly selectionInside: boolean;
}

export type ResultCardRenderer = (entry: ChatEntry, handlers: EntryHandlers) => ReactNode;

const RESULT_TYPES = new Set(['text_result', 'list_result', 'json_result', 'traffic_light_result', 'annotations_result', 'execution_progress', 'playbook_result']);
let resultCardRenderer: ResultCardRenderer | null = null;

export function setResultCardRenderer(renderer: ResultCardRenderer | null): void {
  resultCardRenderer = renderer;
}

function turnErrorMessage(entry: ChatEntry): string {
  const message = entry.executionProgress?.errorMessage;
  return typeof message === 'string' && message !== '' ? message : 'Failed to get response';
}

function turnErrorDetail(entry: ChatEntry): string | null {
  const detail = entry.executionProgress?.errorDetail;
  return typeof detail === 'string' && detail !== '' ? detail : null;
}

export function EntryView({ entry, handlers }: { readonly entry: ChatEntry; readonly handlers: EntryHandlers }) {
  switch (entry.messageType) {
    case 'user':
      if (entry.source.type === 'reply') return <ReplyLine text={entry.content ?? ''} />;
      return <UserMessage entry={entry} />;
    case 'plan_result':
      if (entry.planResult !== undefined) return <PlanCard plan={entry.planResult} />;
      break;
    case 'choice_result':
      if (entry.choiceResult !== undefined) return <ChoiceCard choice={entry.choiceResult} onSubmit={(answers) => handlers.onAnswer(entry.id, answers)} />;
      break;
    case 'edit_review_result':
      if (entry.editReviewResult !== undefined) return <EditReviewCard review={entry.editReviewResult} />;
      break;
    case 'blocker_result':
      if (entry.blockerResult !== undefined) return <BlockerCard blocker={entry.blockerResult} onAction={handlers.onBlockerAction} />;
      break;
    case 'execution_progress':
      // A failed chat turn is the assistant's error entry; progress of Ostrel runs is a result card.
      if (entry.source.type === 'assistant') return <TurnErrorCard message={turnErrorMessage(entry)} detail={turnErrorDetail(entry)} onRetry={() => handlers.onRetryTurn(entry.id)} />;
      if (resultCardRenderer !== null) return <>{resultCardRenderer(entry, handlers)}</>;
      break;
    default:
      if (RESULT_TYPES.has(entry.messageType) && resultCardRenderer !== null) return <>{resultCardRenderer(entry, handlers)}</>;
  }
  return <AssistantMessage entry={entry} editorDocumentId={handlers.editorDocumentId} />;
}
