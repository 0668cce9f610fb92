// One Ostrel run on the page: render the recipe in the back end, call the model in the current
// mode, run the steps of a chain one after the other (each step's output is the next one's input;
// a step too large for one call runs as a batch in the back end), and parse the final answer.

import { ostrels as ostrelsApi } from '../../ipc/api';
import { errorText } from '../../ipc/answer';
import { currentAccessToken } from '../../auth/api';
import { parseOstrelOutput, stopReasonKind, withoutPromptDelimiters, type OstrelResult, type OutputType } from '../../ostrelResults/api';
import type { OstrelItem } from '../catalogue';
import { isActionRequired, LLMError } from '../models/llmError';
import { failureInWords } from '../../api/failureWords';
import { currentMode, sendModelRequest, streamModelRequest, type ModelAnswer, type ModelRequest } from '../models/modelRequest';
import {
  CANCELLED_MESSAGE,
  CLOUD_AUTH_MESSAGE,
  CUT_OFF_MESSAGE,
  FAILED_SECTIONS_MESSAGE,
  OstrelExecutionError,
  REFUSED_MESSAGE,
  type OstrelErrorCode,
} from './executionError';
import { aString, readAnswer, type Reader, shaped } from '../../ipc/answerReader';

export interface ExecutionContext {
  readonly content: string;
  readonly document?: { readonly id: string; readonly title: string; readonly word_count: number; readonly tags: readonly string[] };
  readonly variables: Readonly<Record<string, unknown>>;
  readonly chat?: unknown;
  readonly meta?: unknown;
  readonly playbook_path?: string;
}

export interface ChainStep {
  readonly ostrel_id: string;
}

export interface StepStart {
  readonly stepIndex: number;
  readonly totalSteps: number;
  readonly ostrelId: string;
}

export interface RunOptions {
  readonly signal?: AbortSignal;
  readonly executionId?: string;
  readonly onToken?: (text: string) => void;
  readonly onStepStart?: (step: StepStart) => void;
  readonly chainSteps?: readonly ChainStep[];
  readonly wholeDocument?: boolean;
}

export interface OstrelRunOutcome {
  readonly rawResponse: string;
  readonly processed: OstrelResult;
  readonly meta: {
    readonly ostrelId: string;
    readonly outputType: OutputType;
    readonly duration: number;
    readonly tokens?: number;
    readonly cutOff: boolean;
  };
}

interface RenderedOstrel {
  readonly prompt: string;
  readonly system?: string | null;
  readonly params?: { readonly model?: string | null; readonly mode?: 'fast' | 'quality' | null; readonly max_tokens?: number | null; readonly temperature?: number | null };
  readonly output_type: OutputType;
}

interface BatchAnswer {
  readonly content: string;
  readonly failed_sections?: readonly unknown[];
  readonly cancelled?: boolean;
  readonly cut_off?: boolean;
}

interface StepOutput {
  readonly content: string;
  readonly cutOff: boolean;
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

async function render(recipeId: string, context: ExecutionContext): Promise<RenderedOstrel> {
  try {
    return readAnswer('render_ostrel', await ostrelsApi.render(recipeId, context, currentMode()), shaped<RenderedOstrel>({ prompt: aString, output_type: aString as Reader<RenderedOstrel['output_type']> }));
  } catch (error) {
    const message = errorText(error);
    // The back end's size refusal is already the user's sentence.
    const shown = message.startsWith('This document') ? message : `Failed to render template: ${message}`;
    throw new OstrelExecutionError(shown, 'RENDER_ERROR', recipeId, true);
  }
}

const CODE_BY_TYPE: Partial<Record<LLMError['type'], OstrelErrorCode>> = {
  timeout: 'TIMEOUT',
  rate_limited: 'QUOTA_EXCEEDED',
  provider_error: 'PROVIDER_ERROR',
};

function asRunError(error: unknown, recipeId: string): unknown {
  if (isActionRequired(error)) return error;
  if (error instanceof LLMError) {
    const code = CODE_BY_TYPE[error.type] ?? 'LLM_ERROR';
    return new OstrelExecutionError(error.message, code, recipeId, code !== 'PROVIDER_ERROR', error.detail);
  }
  return failedRun(errorText(error), recipeId);
}

/** A run that failed with `text`, in the user's words. */
function failedRun(text: string, recipeId: string): OstrelExecutionError {
  const words = failureInWords(text);
  return new OstrelExecutionError(words.sentence, 'LLM_ERROR', recipeId, true, words.detail);
}

function streamed(request: ModelRequest, onToken: (text: string) => void): Promise<ModelAnswer> {
  return new Promise((resolve, reject) => {
    streamModelRequest(request, { onToken, onDone: resolve, onError: reject });
  });
}

/** One model call with a rendered prompt; a refusal or an unusable cut-off answer fails the run. */
async function callModel(
  recipeId: string,
  rendered: RenderedOstrel,
  options: { stream?: (text: string) => void; outputType?: OutputType; wholeDocumentOstrelId?: string; cancelKey?: string },
): Promise<StepOutput> {
  const request: ModelRequest = {
    message: rendered.prompt,
    params: {
      system: rendered.system,
      model: rendered.params?.model,
      modelMode: rendered.params?.mode,
      maxTokens: rendered.params?.max_tokens,
      temperature: rendered.params?.temperature,
    },
    outputType: options.outputType,
    wholeDocumentOstrelId: options.wholeDocumentOstrelId,
    cancelKey: options.cancelKey,
  };
  let answer: ModelAnswer;
  try {
    answer = options.stream !== undefined && currentMode() === 'cloud' ? await streamed(request, options.stream) : await sendModelRequest(request);
  } catch (error) {
    throw asRunError(error, recipeId);
  }
  const kind = stopReasonKind(answer.stopReason);
  if (kind === 'refused') throw new OstrelExecutionError(REFUSED_MESSAGE, 'REFUSED', recipeId, false);
  if (kind === 'cut_off' && ((options.outputType !== undefined && options.outputType !== 'text') || answer.content.trim() === '')) {
    throw new OstrelExecutionError(CUT_OFF_MESSAGE, 'LLM_ERROR', recipeId, true);
  }
  return { content: answer.content, cutOff: kind === 'cut_off' };
}

async function estimateStep(recipeId: string, input: string) {
  try {
    return readAnswer('estimate_ostrel_execution', await ostrelsApi.estimateExecution({ ostrelId: recipeId, contentBytes: utf8Length(input), provider: currentMode(), stepsCount: 1, content: input }), shaped<{
      will_batch?: boolean;
      execution_available?: boolean;
    }>());
  } catch (error) {
    console.warn('[ostrels] step cost estimate failed; running the step in one call', error);
    return null;
  }
}

async function runBatchStep(rootId: string, recipeId: string, context: ExecutionContext, executionId: string, last: boolean): Promise<StepOutput> {
  const mode = currentMode();
  const token = currentAccessToken();
  if (mode === 'cloud' && token === null) throw new LLMError('auth_required', CLOUD_AUTH_MESSAGE);
  let answer: BatchAnswer;
  try {
    answer = readAnswer('execute_ostrel_batch', await ostrelsApi.executeBatch(executionId, recipeId, context, mode, mode === 'cloud' ? (token ?? undefined) : undefined), shaped<BatchAnswer>({ content: aString }));
  } catch (error) {
    throw failedRun(errorText(error), rootId);
  }
  if (answer.cancelled === true) throw new OstrelExecutionError(CANCELLED_MESSAGE, 'LLM_ERROR', rootId, false);
  if ((answer.failed_sections ?? []).length > 0) throw new OstrelExecutionError(FAILED_SECTIONS_MESSAGE, 'LLM_ERROR', rootId, true);
  if (answer.cut_off === true && !last) throw new OstrelExecutionError(CUT_OFF_MESSAGE, 'LLM_ERROR', rootId, true);
  return { content: answer.content, cutOff: answer.cut_off === true };
}

async function runStep(root: OstrelItem, recipeId: string, context: ExecutionContext, last: boolean, options: RunOptions): Promise<StepOutput> {
  if (options.executionId !== undefined) {
    const estimate = await estimateStep(recipeId, context.content);
    if (estimate?.will_batch === true && estimate.execution_available === true) return runBatchStep(root.id, recipeId, context, options.executionId, last);
  }
  const rendered = await render(recipeId, context);
  const output = await callModel(recipeId, rendered, {
    stream: last ? options.onToken : undefined,
    outputType: last ? root.output.type : undefined,
    cancelKey: options.executionId,
  });
  // A cut answer would reach the next step as if it were the whole text.
  if (output.cutOff && !last) throw new OstrelExecutionError(CUT_OFF_MESSAGE, 'LLM_ERROR', root.id, true);
  return output;
}

function parse(recipeId: string, raw: string, outputType: OutputType, input: string): OstrelResult {
  try {
    return parseOstrelOutput(raw, outputType, input);
  } catch (error) {
    throw new OstrelExecutionError(`Failed to parse response: ${errorText(error)}`, 'PARSE_ERROR', recipeId, true);
  }
}

export async function runOstrel(recipe: OstrelItem, context: ExecutionContext, options: RunOptions = {}): Promise<OstrelRunOutcome> {
  const started = Date.now();
  const steps = options.chainSteps ?? [];
  let output: StepOutput;
  let outputType: OutputType;
  // What the last call ran on: the document's content, or the output of the step before.
  let input = context.content;

  if (steps.length === 0) {
    const rendered = await render(recipe.id, context);
    outputType = rendered.output_type;
    output = await callModel(recipe.id, rendered, {
      stream: options.onToken,
      outputType,
      wholeDocumentOstrelId: options.wholeDocument === true && recipe.output.missing_clauses === true ? recipe.id : undefined,
      cancelKey: options.executionId,
    });
  } else {
    outputType = recipe.output.type;
    output = { content: context.content, cutOff: false };
    for (const [index, step] of steps.entries()) {
      if (options.signal?.aborted === true) throw new OstrelExecutionError(CANCELLED_MESSAGE, 'LLM_ERROR', recipe.id, false);
      options.onStepStart?.({ stepIndex: index, totalSteps: steps.length, ostrelId: step.ostrel_id });
      input = output.content;
      output = await runStep(recipe, step.ostrel_id, { ...context, content: input }, index === steps.length - 1, options);
      // A step's framed answer would reach the next step, and the document, with the frame.
      output = { ...output, content: withoutPromptDelimiters(output.content, input) };
    }
  }

  return {
    rawResponse: output.content,
    processed: parse(recipe.id, output.content, outputType, input),
    meta: { ostrelId: recipe.id, outputType, duration: Date.now() - started, cutOff: output.cutOff },
  };
}
