// One chat entry drawn by the view for its type. The result cards of Ostrel runs and playbook checks
// install their renderers here, each for its types; until one is installed such entries are drawn
// as answers.

import type { ReactNode } from 'react';
import type { BlockerAction } from '../../statusBar/api';
import { AssistantMessage } from './AssistantMessage';
import { ReplyLine, UserMessage } from './UserMessage';
import { PlanCard } from '../cards/PlanCard';
import { ChoiceCard } from '../cards/ChoiceCard';
import { EditReviewCard } from '../cards/EditReviewCard';
import { BlockerCard } from '../cards/BlockerCard';
import { TurnErrorCard } from '../cards/TurnErrorCard';
import type { ChatEntry, ChatMessageType } from '../types';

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

const resultCardRenderers = new Map<ChatMessageType, ResultCardRenderer>();

/** Installs the renderer of the result entries of `messageTypes`; the answer removes it. */
export function setResultCardRenderer(messageTypes: readonly ChatMessageType[], renderer: ResultCardRenderer): () => void {
  for (const type of messageTypes) resultCardRenderers.set(type, renderer);
  return () => {
    for (const type of messageTypes) if (resultCardRenderers.get(type) === renderer) resultCardRenderers.delete(type);
  };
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
      break;
  }
  const renderer = resultCardRenderers.get(entry.messageType);
  if (renderer !== undefined) return <>{renderer(entry, handlers)}</>;
  return <AssistantMessage entry={entry} editorDocumentId={handlers.editorDocumentId} />;
}
