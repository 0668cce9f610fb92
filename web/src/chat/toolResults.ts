// The agent's structured tool outputs: a text prefix naming the kind of result (after "AGENT_STOP:"
// when the agent stopped for the user), then a JSON document. This is the reader of those outputs.

import type { ChoicePrompt, PlanStep } from './types';

export const AGENT_STOP = 'AGENT_STOP:';

const TYPE_PREFIXES = [
  'PLAN_RESULT:',
  'PLAN_UPDATE:',
  'CHOICE_RESULT:',
  'EDIT_REVIEW:',
  'MARKERS_RESULT:',
  'CLEAR_MARKERS_RESULT:',
  'OSTREL_RESULT:',
  'ANNOTATIONS_RESULT:',
  'TRAFFIC_LIGHT_RESULT:',
] as const;

export type ToolTarget = { readonly type: 'pattern'; readonly pattern: string; readonly match_all?: boolean } | { readonly from: number; readonly to: number };

export interface AgentMarker {
  readonly id: string;
  readonly matched: boolean;
  readonly semantics: 'annotation' | 'assessment';
  readonly text_match: string;
  readonly color: string;
  readonly status?: 'green' | 'yellow' | 'red';
  readonly comment: string;
  readonly category?: string;
}

export type ParsedToolResult =
  | { readonly kind: 'plan'; readonly title: string; readonly steps: readonly PlanStep[] }
  | { readonly kind: 'plan_update'; readonly planMessageId?: string; readonly updates: readonly { readonly step_id: string; readonly status?: PlanStep['status']; readonly result?: string }[] }
  | { readonly kind: 'choice'; readonly context?: string; readonly prompts: readonly ChoicePrompt[] }
  | { readonly kind: 'edit_review'; readonly summary: string; readonly editCount: number }
  | { readonly kind: 'markers'; readonly markers?: readonly AgentMarker[] }
  | { readonly kind: 'clear_markers'; readonly scope: 'all' | 'assessments' | 'annotations' }
  | { readonly kind: 'ostrel'; readonly ostrelId: string; readonly outputType: string; readonly raw: string }
  | {
      readonly kind: 'annotate';
      readonly summary: string;
      readonly annotations: readonly { readonly id: string; readonly color: string; readonly comment: string; readonly target: ToolTarget }[];
    }
  | {
      readonly kind: 'assess';
      readonly status: string;
      readonly reason: string;
      readonly findings: readonly { readonly target?: ToolTarget; readonly description: string; readonly severity?: string; readonly suggestion?: string }[];
      readonly category?: string;
    };

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);
const list = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isObject) : []);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const optionalText = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

/** The output without its prefixes, and whether the agent stopped for the user. */
export function stripPrefixes(output: string): { readonly stopped: boolean; readonly body: string } {
  const stopped = output.startsWith(AGENT_STOP);
  let body = stopped ? output.slice(AGENT_STOP.length) : output;
  const prefix = TYPE_PREFIXES.find((candidate) => body.startsWith(candidate));
  if (prefix !== undefined) body = body.slice(prefix.length);
  return { stopped, body };
}

function choicePrompts(value: unknown): ChoicePrompt[] {
  return list(value).map((prompt) => ({
    id: text(prompt.id),
    question: text(prompt.question),
    type: prompt.type === 'text' || prompt.type === 'confirm' ? prompt.type : 'choice',
    ...(Array.isArray(prompt.options)
      ? { options: list(prompt.options).map((option) => ({ value: text(option.value), label: text(option.label), ...(typeof option.description === 'string' ? { description: option.description } : {}) })) }
      : {}),
    ...(typeof prompt.default === 'string' ? { default: prompt.default } : {}),
    ...(typeof prompt.required === 'boolean' ? { required: prompt.required } : {}),
  }));
}

function toolTarget(value: unknown): ToolTarget | undefined {
  if (!isObject(value)) return undefined;
  if (value.type === 'pattern' && typeof value.pattern === 'string') return { type: 'pattern', pattern: value.pattern, ...(typeof value.match_all === 'boolean' ? { match_all: value.match_all } : {}) };
  if (typeof value.from === 'number' && typeof value.to === 'number') return { from: value.from, to: value.to };
  return undefined;
}

function pick(toolName: string, data: unknown, stopped: boolean): ParsedToolResult | null {
  if (!isObject(data)) return null;
  switch (toolName) {
    case 'create_plan':
      return {
        kind: 'plan',
        title: text(data.title),
        steps: list(data.steps).map((step) => ({
          id: text(step.id),
          description: text(step.description),
          status: (['pending', 'in_progress', 'completed', 'skipped'].includes(text(step.status)) ? step.status : 'pending') as PlanStep['status'],
          ...(typeof step.result === 'string' ? { result: step.result } : {}),
        })),
      };
    case 'update_plan':
      return {
        kind: 'plan_update',
        ...(typeof data.plan_message_id === 'string' ? { planMessageId: data.plan_message_id } : {}),
        updates: list(data.updates).map((update) => ({
          step_id: text(update.step_id),
          ...(typeof update.status === 'string' ? { status: update.status as PlanStep['status'] } : {}),
          ...(typeof update.result === 'string' ? { result: update.result } : {}),
        })),
      };
    case 'semantic_search':
      if (!stopped) return null;
      return { kind: 'choice', ...(typeof data.context === 'string' ? { context: data.context } : {}), prompts: choicePrompts(data.prompts) };
    case 'prompt_user':
      return { kind: 'choice', ...(typeof data.context === 'string' ? { context: data.context } : {}), prompts: choicePrompts(data.prompts) };
    case 'edit_document':
      return { kind: 'edit_review', summary: text(data.summary), editCount: typeof data.editCount === 'number' ? data.editCount : 0 };
    case 'annotate_document':
      return {
        kind: 'markers',
        ...(Array.isArray(data.markers)
          ? {
              markers: list(data.markers).map((marker) => ({
                id: text(marker.id),
                matched: marker.matched === true,
                semantics: marker.semantics === 'assessment' ? 'assessment' : 'annotation',
                text_match: text(marker.text_match),
                color: text(marker.color),
                ...(marker.status === 'green' || marker.status === 'yellow' || marker.status === 'red' ? { status: marker.status } : {}),
                comment: text(marker.comment),
                ...(typeof marker.category === 'string' ? { category: marker.category } : {}),
              })),
            }
          : {}),
      };
    case 'clear_markers':
      return { kind: 'clear_markers', scope: data.scope === 'all' || data.scope === 'assessments' ? data.scope : 'annotations' };
    case 'execute_ostrel': {
      const { ostrel_id: ostrelId, output_type: outputType, raw } = data;
      if (typeof ostrelId !== 'string' || typeof outputType !== 'string' || typeof raw !== 'string') return null;
      return { kind: 'ostrel', ostrelId, outputType, raw };
    }
    case 'annotate':
      return {
        kind: 'annotate',
        summary: text(data.summary),
        annotations: list(data.annotations).flatMap((item) => {
          const target = toolTarget(item.target);
          return target === undefined ? [] : [{ id: text(item.id), color: text(item.color), comment: text(item.comment), target }];
        }),
      };
    case 'assess': {
      const category = optionalText(data.category);
      return {
        kind: 'assess',
        status: text(data.status),
        reason: text(data.reason),
        findings: list(data.findings).map((finding) => {
          const target = toolTarget(finding.target);
          return {
            ...(target !== undefined ? { target } : {}),
            description: text(finding.description),
            ...(typeof finding.severity === 'string' ? { severity: finding.severity } : {}),
            ...(typeof finding.suggestion === 'string' ? { suggestion: finding.suggestion } : {}),
          };
        }),
        ...(category !== undefined ? { category } : {}),
      };
    }
    default:
      return null;
  }
}

/** The structured result of one tool's output; none when the tool writes none or it does not parse. */
export function parseOrchestrationToolResult(toolName: string, output: string): ParsedToolResult | null {
  const { stopped, body } = stripPrefixes(output);
  let json = body;
  if (toolName === 'annotate_document' || toolName === 'clear_markers') {
    // A note for people may follow the JSON after a blank line.
    const blank = json.indexOf('\n\n', 1);
    if (blank > 0) json = json.slice(0, blank);
  }
  let data: unknown;
  try {
    data = JSON.parse(json);
  } catch (error) {
    console.warn(`[parseOrchestrationToolResult] Failed to parse ${toolName}:`, error);
    return null;
  }
  return pick(toolName, data, stopped);
}
