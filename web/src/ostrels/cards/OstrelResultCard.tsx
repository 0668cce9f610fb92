// The card of an Ostrel run's chat entry, by its type, with the card's actions routed: runs on the
// result, a new document from it, and the plain result actions.

import { toast } from 'sonner';
import type { ChatEntry } from '../../chat/api';
import { useOstrelsUiStore } from '../catalogue';
import { retryExecution } from '../batch/retryExecution';
import { AnnotationsResultCard, TrafficLightResultCard } from './AssessmentCards';
import { ProgressCard } from './ProgressCard';
import { JsonResultCard, ListResultCard, TextResultCard } from './TextCards';
import { openResultAsDocument } from './openAsDocument';
import { regenerate, runFollowUp } from './followUps';
import { resultActions, type ResultAction } from './resultActions';
import type { ResultCardProps } from './cardProps';

export const RECIPE_GONE = 'This Ostrel no longer exists.';

const PLAIN_ACTIONS: ReadonlySet<string> = new Set(['replace', 'insert_at_cursor', 'insert_end', 'copy', 'apply_tags', 'dismiss', 'restore']);

/** What a card's action does; `selectedText` is text the user selected inside the card. */
export function handleCardAction(documentId: string, entry: ChatEntry, type: string, payload?: string, selectedText?: string): void {
  if (PLAIN_ACTIONS.has(type)) {
    void resultActions(documentId)(entry.id, type as ResultAction, selectedText);
    return;
  }
  switch (type) {
    case 'run_ostrel': {
      if (payload === undefined) return;
      const recipe = useOstrelsUiStore.getState().getOstrel(payload);
      if (recipe === undefined) toast.error(RECIPE_GONE);
      else runFollowUp(documentId, entry, recipe);
      return;
    }
    case 'regenerate':
      regenerate(documentId, entry);
      return;
    case 'open_as_document':
      openResultAsDocument(entry);
      return;
    case 'retry':
      void retryExecution(documentId, entry);
  }
}

export function OstrelResultCard(props: Omit<ResultCardProps, 'onAction'> & { readonly selectedText?: () => string | undefined }) {
  const onAction = (type: string, payload?: string) => handleCardAction(props.documentId, props.entry, type, payload, props.selectedText?.());
  const cardProps: ResultCardProps = { ...props, onAction };
  switch (props.entry.messageType) {
    case 'text_result':
      return <TextResultCard {...cardProps} />;
    case 'list_result':
      return <ListResultCard {...cardProps} />;
    case 'json_result':
      return <JsonResultCard {...cardProps} />;
    case 'annotations_result':
      return <AnnotationsResultCard {...cardProps} />;
    case 'traffic_light_result':
      return <TrafficLightResultCard {...cardProps} />;
    case 'execution_progress':
      return <ProgressCard {...cardProps} />;
    default:
      return null;
  }
}
