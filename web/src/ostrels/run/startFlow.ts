// What happens when the user starts an Ostrel, before it runs: a broken recipe is refused, a
// Playbook Check goes to its own panel, the chain is resolved, the back end says whether the input
// must be split, and the run either goes at once or waits for the pre-run dialog (its variables).

import { ostrels as ostrelsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import type { OstrelItem, VariableDefinition } from '../catalogue';
import { currentMode } from '../models/modelRequest';
import { OstrelExecutionError } from './executionError';
import type { ExecutionEstimate } from './executionRequest';
import type { ChainStep, ExecutionContext } from './runOstrel';
import { optional, readAnswer, shaped } from '../../ipc/answerReader';

export const NO_ESTIMATE_MESSAGE = "Couldn't estimate this document's cost. Please try again, or run the Ostrel on a selection.";
/** Above this many estimated tokens (bytes / 4) a run without an estimate is refused. */
export const UNESTIMATED_TOKEN_LIMIT = 8000;

export interface PendingExecution {
  readonly ostrelItem: OstrelItem;
  readonly baseContext: ExecutionContext;
  readonly variables: Readonly<Record<string, VariableDefinition>>;
  readonly qualifiedLabels?: Readonly<Record<string, string>>;
  readonly chainSteps: readonly ChainStep[];
  readonly estimate: ExecutionEstimate | null;
}

export type StartDecision =
  | { readonly kind: 'refused'; readonly error: OstrelExecutionError }
  | { readonly kind: 'playbook' }
  | { readonly kind: 'execute'; readonly chainSteps: readonly ChainStep[]; readonly estimate: ExecutionEstimate | null }
  | { readonly kind: 'dialog'; readonly pending: PendingExecution };

interface ChainAnswer {
  readonly chain?: { readonly steps?: readonly ChainStep[] };
  readonly modal_schema?: { readonly fields?: readonly { readonly name: string; readonly var_def: VariableDefinition; readonly qualified_name?: string }[] };
}

export const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

export const brokenMessage = (recipe: OstrelItem) => `Ostrel "${recipe.name}" is broken: ${(recipe.broken_reasons ?? []).join('; ')}`;
export const invokeFailure = (recipe: OstrelItem, error: unknown) => `Ostrel "${recipe.name}" couldn't be invoked: ${errorText(error)}`;

export async function decideStart(recipe: OstrelItem, context: ExecutionContext): Promise<StartDecision> {
  if ((recipe.broken_reasons ?? []).length > 0) return { kind: 'refused', error: new OstrelExecutionError(brokenMessage(recipe), 'RENDER_ERROR', recipe.id, false) };
  if (recipe.output.type === 'playbook_verdicts') return { kind: 'playbook' };

  let chain: ChainAnswer;
  try {
    chain = readAnswer('resolve_ostrel_chain', await ostrelsApi.resolveChain(recipe.id), shaped<ChainAnswer>({ chain: optional(shaped()), modal_schema: optional(shaped()) }));
  } catch (error) {
    return { kind: 'refused', error: new OstrelExecutionError(invokeFailure(recipe, error), 'RENDER_ERROR', recipe.id, false) };
  }
  const chainSteps = chain.chain?.steps ?? [];
  const fields = chain.modal_schema?.fields ?? [];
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
    console.warn('[ostrels] cost estimate failed; deciding fail-open vs closed', error);
  }

  if (estimate === null && bytes / 4 > UNESTIMATED_TOKEN_LIMIT) return { kind: 'refused', error: new OstrelExecutionError(NO_ESTIMATE_MESSAGE, 'RENDER_ERROR', recipe.id, true) };
  const cannotSplit = estimate?.will_batch === true && estimate.execution_available !== true;
  if (fields.length === 0 && !cannotSplit) return { kind: 'execute', chainSteps, estimate };

  const variables: Record<string, VariableDefinition> = {};
  const qualified: Record<string, string> = {};
  for (const field of fields) {
    variables[field.name] = field.var_def;
    if (field.qualified_name !== undefined) qualified[field.name] = field.qualified_name;
  }
  return {
    kind: 'dialog',
    pending: {
      ostrelItem: recipe,
      baseContext: context,
      variables,
      ...(Object.keys(qualified).length > 0 ? { qualifiedLabels: qualified } : {}),
      chainSteps,
      estimate,
    },
  };
}
