// A component's runs of Ostrels: start one (through the start flow), run it with the variables of the
// pre-run dialog, cancel it, and follow its status.

import { useCallback, useRef, useState } from 'react';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import type { OstrelItem } from '../catalogue';
import type { LLMError } from '../models/llmError';
import { usePlaybookRunRequestStore } from './playbookRunRequestStore';
import { useOstrelExecutionStore, type InsertDestination } from './executionStore';
import type { ExecutionRequest, RetryInfo } from './executionRequest';
import { invokeFailure, decideStart, type PendingExecution } from './startFlow';
import { useOstrelExecutionDispatch } from './OstrelExecutionProvider';
import type { DerivedFrom } from './progressCard';
import type { ChainStep, ExecutionContext, OstrelRunOutcome, RunOptions } from './runOstrel';

export interface UseOstrelExecutionOptions {
  readonly documentId?: string | null;
  readonly filePath?: string | null;
  readonly onSuccess?: (outcome: OstrelRunOutcome) => void;
  readonly onError?: (error: unknown) => void;
  readonly onActionRequired?: (error: LLMError, retry: RetryInfo) => void;
  readonly executeOptions?: Partial<RunOptions>;
  readonly onToken?: (text: string) => void;
  readonly skipProgressMessage?: boolean;
}

export interface StartExtras {
  readonly selectionText?: string | null;
  readonly filePath?: string | null;
  readonly derivedFrom?: DerivedFrom;
  readonly destination?: InsertDestination;
}

export type ExecutionHookStatus = 'idle' | 'loading' | 'success' | 'error';

export function useOstrelExecution(options: UseOstrelExecutionOptions = {}) {
  const dispatch = useOstrelExecutionDispatch();
  const [executionId, setExecutionId] = useState<string | null>(null);
  const [pendingExecution, setPendingExecution] = useState<PendingExecution | null>(null);
  const extras = useRef<StartExtras>({});
  const latest = useRef(options);
  latest.current = options;
  const record = useOstrelExecutionStore((state) => (executionId === null ? undefined : state.executions[executionId]));

  const run = useCallback(
    (recipe: OstrelItem, context: ExecutionContext, chainSteps: readonly ChainStep[], estimate: PendingExecution['estimate'], start: StartExtras) => {
      const hook = latest.current;
      const request: ExecutionRequest = {
        ostrelItem: recipe,
        context,
        documentId: hook.documentId ?? (context.document?.id !== undefined && context.document.id !== 'unknown' ? context.document.id : ''),
        filePath: start.filePath ?? hook.filePath ?? useCurrentDocumentStore.getState().filePath,
        selectionText: start.selectionText ?? null,
        ...(start.destination !== undefined ? { destination: start.destination } : {}),
        ...(start.derivedFrom !== undefined ? { derivedFrom: start.derivedFrom } : {}),
        chainSteps,
        estimate,
        skipProgressMessage: hook.skipProgressMessage,
        onToken: hook.onToken,
        executeOptions: hook.executeOptions,
        onSuccess: hook.onSuccess,
        onError: hook.onError,
        onActionRequired: hook.onActionRequired,
      };
      try {
        setExecutionId(dispatch.execute(request));
      } catch (error) {
        hook.onError?.(new Error(invokeFailure(recipe, error)));
      }
    },
    [dispatch],
  );

  const startExecution = useCallback(
    async (recipe: OstrelItem, context: ExecutionContext, start: StartExtras = {}) => {
      const decision = await decideStart(recipe, context);
      const hook = latest.current;
      if (decision.kind === 'refused') {
        hook.onError?.(decision.error);
        return;
      }
      if (decision.kind === 'playbook') {
        const contextId = context.document?.id;
        usePlaybookRunRequestStore.getState().requestRun({
          ostrelItem: recipe,
          documentId: contextId !== undefined && contextId !== 'unknown' ? contextId : (hook.documentId ?? null),
          content: context.content,
          filePath: start.filePath ?? hook.filePath ?? null,
          selectionText: start.selectionText ?? null,
          ...(start.derivedFrom !== undefined ? { derivedFrom: start.derivedFrom } : {}),
          ...(context.playbook_path !== undefined ? { playbookPath: context.playbook_path } : {}),
        });
        return;
      }
      if (decision.kind === 'dialog') {
        extras.current = start;
        setPendingExecution(decision.pending);
        return;
      }
      run(recipe, context, decision.chainSteps, decision.estimate, start);
    },
    [run],
  );

  const executeWithVariables = useCallback(
    (values: Readonly<Record<string, unknown>>) => {
      const pending = pendingExecution;
      if (pending === null) return;
      setPendingExecution(null);
      run(pending.ostrelItem, { ...pending.baseContext, variables: values }, pending.chainSteps, pending.estimate, extras.current);
    },
    [pendingExecution, run],
  );

  const cancelExecution = useCallback(() => {
    setPendingExecution(null);
    if (executionId !== null) dispatch.cancel(executionId);
  }, [dispatch, executionId]);

  const reset = useCallback(() => {
    setPendingExecution(null);
    setExecutionId(null);
  }, []);

  let status: ExecutionHookStatus = 'idle';
  if (record?.status === 'running') status = 'loading';
  else if (record?.status === 'completed') status = 'success';
  else if (record?.status === 'failed') status = 'error';

  return {
    status,
    result: record?.result ?? null,
    error: record?.error ?? null,
    isExecuting: status === 'loading',
    pendingExecution,
    startExecution,
    executeWithVariables,
    cancelExecution,
    reset,
  };
}
