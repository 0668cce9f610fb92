// The Retry button of a failed run's card: the recipe runs again on the input the card kept (its
// stored variables, not asked for again), through the same checks as a first run.

import { useCallback, useState } from 'react';
import { toast } from 'sonner';
import { chat, type ChatEntry } from '../../chat/api';
import { ostrels as ostrelsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { useOstrelsUiStore } from '../catalogue';
import { currentMode } from '../models/modelRequest';
import { postBlockerCard } from '../run/blockerCard';
import { execute } from '../run/execute';
import type { ExecutionEstimate } from '../run/executionRequest';
import { reportStartFailure } from '../run/startOstrel';
import { usePlaybookRunRequestStore } from '../run/playbookRunRequestStore';
import { invokeFailure, NO_ESTIMATE_MESSAGE, UNESTIMATED_TOKEN_LIMIT, utf8Length } from '../run/startFlow';
import type { ChainStep, ExecutionContext } from '../run/runOstrel';
import { optional, readAnswer, shaped } from '../../ipc/answerReader';

export const TOO_LARGE_TO_RETRY = 'This document is too large to run again here. Run the Ostrel on a selection.';

interface StoredProgress {
  readonly ostrelId?: string;
  readonly context?: ExecutionContext;
  readonly variables?: Readonly<Record<string, unknown>>;
}

/** Runs the failed entry's recipe again; `done` is called once the retry has ended, however it ended. */
export async function retryExecution(documentId: string, entry: ChatEntry, done: () => void = () => undefined): Promise<void> {
  let handedOver = false;
  try {
    const progress = entry.executionProgress as StoredProgress | undefined;
    if (progress === undefined) {
      console.warn('[useRetryExecution] Message has no executionProgress data');
      return;
    }
    const recipe = progress.ostrelId === undefined ? undefined : useOstrelsUiStore.getState().getOstrel(progress.ostrelId);
    if (recipe === undefined) {
      console.warn('[useRetryExecution] Ostrel not found:', progress.ostrelId);
      return;
    }
    const stored = progress.context ?? { content: '', document: { id: documentId, title: 'Untitled', word_count: 0, tags: [] }, variables: {} };
    const context: ExecutionContext = { ...stored, variables: progress.variables ?? stored.variables ?? {} };
    const filePath = useCurrentDocumentStore.getState().filePath;

    if (recipe.output.type === 'playbook_verdicts') {
      usePlaybookRunRequestStore.getState().requestRun({
        ostrelItem: recipe,
        documentId,
        content: context.content,
        filePath,
        selectionText: null,
        ...(context.playbook_path !== undefined ? { playbookPath: context.playbook_path } : {}),
        variables: context.variables,
      });
      return;
    }

    const input = entry.inputContext as { type?: string; selectionText?: string } | undefined;
    const selectionText = input?.type === 'selection' ? (input.selectionText ?? null) : null;
    let chainSteps: readonly ChainStep[];
    try {
      const chain = readAnswer('resolve_ostrel_chain', await ostrelsApi.resolveChain(recipe.id), shaped<{ chain?: { steps?: readonly ChainStep[] } }>({ chain: optional(shaped()) }));
      chainSteps = chain.chain?.steps ?? [];
    } catch (error) {
      toast.error(`Ostrel "${recipe.name}" couldn't be run: ${errorText(error)}`);
      return;
    }
    const bytes = utf8Length(context.content);
    let estimate: ExecutionEstimate | null = null;
    try {
      estimate = readAnswer('estimate_ostrel_execution', await ostrelsApi.estimateExecution({
        ostrelId: recipe.id,
        contentBytes: bytes,
        provider: currentMode(),
        stepsCount: Math.max(1, chainSteps.length),
        content: context.content,
      }), shaped<ExecutionEstimate>());
    } catch (error) {
      console.warn('[useRetryExecution] cost estimate failed:', error);
    }
    if (estimate === null && bytes / 4 > UNESTIMATED_TOKEN_LIMIT) {
      toast.error(NO_ESTIMATE_MESSAGE);
      return;
    }
    if (estimate?.will_batch === true && estimate.execution_available !== true) {
      toast.error(TOO_LARGE_TO_RETRY);
      return;
    }

    try {
      execute({
        ostrelItem: recipe,
        context,
        documentId,
        filePath,
        selectionText,
        chainSteps,
        estimate,
        onSuccess: done,
        onError: done,
        onActionRequired: (error, retry) => {
          done();
          postBlockerCard(documentId)(error, retry);
        },
      });
      handedOver = true;
      // The new run has its own card; the failed one makes way for it.
      chat.removeMessage(documentId, entry.id);
    } catch (error) {
      reportStartFailure(new Error(invokeFailure(recipe, error)));
    }
  } finally {
    if (!handedOver) done();
  }
}

/** The Retry button's action for the failed cards of a document, and whether a retry is going. */
export function useRetryExecution(documentId: string): { readonly retry: (entry: ChatEntry) => void; readonly isRetrying: boolean } {
  const [isRetrying, setRetrying] = useState(false);
  const retry = useCallback(
    (entry: ChatEntry) => {
      setRetrying(true);
      void retryExecution(documentId, entry, () => setRetrying(false));
    },
    [documentId],
  );
  return { retry, isRetrying };
}
