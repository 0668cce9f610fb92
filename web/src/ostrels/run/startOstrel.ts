// Starting an Ostrel from a place that does not hold a run of its own (the Explorer's file menu, a
// recipe shortcut): the start flow, then the run, with failures told as notifications and a run
// that needs its variables left for the pre-run dialog.

import { create } from 'zustand';
import { toast } from 'sonner';
import { errorText } from '../../ipc/answer';
import type { OstrelItem } from '../catalogue';
import { postBlockerCard } from './blockerCard';
import { execute } from './execute';
import { usePlaybookRunRequestStore } from './playbookRunRequestStore';
import { decideStart, invokeFailure, type PendingExecution } from './startFlow';
import type { ExecutionContext } from './runOstrel';
import type { DerivedFrom } from './progressCard';

export const START_FAILED_TITLE = 'Failed to start Ostrel';

export interface RunTarget {
  readonly documentId: string;
  readonly filePath: string | null;
  readonly selectionText?: string | null;
}

/** A run waiting for the pre-run dialog, with the document it is for. */
export interface PendingRun extends PendingExecution {
  readonly target: RunTarget;
  readonly options: StartOptions;
}

export const usePendingRunStore = create<{ pending: PendingRun | null }>()(() => ({ pending: null }));

export function reportStartFailure(error: unknown): void {
  toast.error(START_FAILED_TITLE, { description: errorText(error) });
}

export interface StartOptions {
  readonly derivedFrom?: DerivedFrom;
}

function run(
  recipe: OstrelItem,
  context: ExecutionContext,
  target: RunTarget,
  decision: { chainSteps: PendingExecution['chainSteps']; estimate: PendingExecution['estimate'] },
  options: StartOptions = {},
): void {
  try {
    execute({
      ostrelItem: recipe,
      context,
      documentId: target.documentId,
      filePath: target.filePath,
      selectionText: target.selectionText ?? null,
      chainSteps: decision.chainSteps,
      estimate: decision.estimate,
      ...(options.derivedFrom !== undefined ? { derivedFrom: options.derivedFrom } : {}),
      onError: (error) => console.warn('[ostrels] run failed:', error),
      onActionRequired: (error, retry) => postBlockerCard(target.documentId)(error, retry),
    });
  } catch (error) {
    reportStartFailure(new Error(invokeFailure(recipe, error)));
  }
}

/** Runs `recipe` on `context` for the target document. */
export async function startOstrel(recipe: OstrelItem, context: ExecutionContext, target: RunTarget, options: StartOptions = {}): Promise<void> {
  const decision = await decideStart(recipe, context);
  if (decision.kind === 'refused') reportStartFailure(decision.error);
  else if (decision.kind === 'playbook')
    usePlaybookRunRequestStore.getState().requestRun({
      ostrelItem: recipe,
      documentId: target.documentId,
      content: context.content,
      filePath: target.filePath,
      selectionText: target.selectionText ?? null,
      ...(options.derivedFrom !== undefined ? { derivedFrom: options.derivedFrom } : {}),
    });
  else if (decision.kind === 'dialog') usePendingRunStore.setState({ pending: { ...decision.pending, target, options } });
  else run(recipe, context, target, decision, options);
}

/** Runs the pending run with the dialog's values; a cancelled dialog just forgets it. */
export function submitPendingRun(values: Readonly<Record<string, unknown>> | null): void {
  const pending = usePendingRunStore.getState().pending;
  usePendingRunStore.setState({ pending: null });
  if (pending === null || values === null) return;
  run(pending.ostrelItem, { ...pending.baseContext, variables: values }, pending.target, pending, pending.options);
}

