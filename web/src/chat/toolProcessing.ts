// What a turn's tool calls leave in the chat: plans, questions, edit reviews and results become
// entries; markers are placed or cleared. Works through the calls in their order.

import { markersStore, markersFromMessage, snapResultTargets, type MarkerMessage } from '../markers/api';
import { applyMissingClausesMode, parseOstrelOutput, resultToMessage, type AnnotationTarget, type OutputType } from '../ostrelResults/api';
import { chat } from './chatStore';
import { codePointToUtf16 } from './userContext';
import { parseOrchestrationToolResult, AGENT_STOP, type ToolTarget } from './toolResults';
import { findOstrel, ostrelDisplayName } from './ostrelLookup';
import { READING_TOOLS } from './chatTools';
import type { ChatEntry, NewChatEntry, PlanResultData, ToolCall } from './types';

/** A tool's target as the page keeps it; range offsets come in characters and are kept in UTF-16 units. */
function annotationTarget(target: ToolTarget, docText: string | null): AnnotationTarget {
  if ('type' in target) return { type: 'pattern', pattern: target.pattern, match_all: target.match_all ?? false };
  const toUnits = (offset: number) => (docText === null ? offset : codePointToUtf16(docText, offset));
  return { type: 'range', start_offset: toUnits(target.from), end_offset: toUnits(target.to) };
}

/** Sets every other active traffic-light or playbook result inactive and takes its markers away. */
export function deactivateOtherAssessments(documentId: string, keepId: string): void {
  for (const entry of chat.getMessages(documentId)) {
    if (entry.id === keepId || entry.isActive !== true) continue;
    if (entry.messageType !== 'traffic_light_result' && entry.messageType !== 'playbook_result') continue;
    chat.setActive(documentId, entry.id, false);
    markersStore.getState().clearBySource(documentId, { type: 'agent', messageId: entry.id });
  }
}

function addResultEntry(documentId: string, entry: NewChatEntry, docText: string | null): string {
  const id = chat.addMessage(documentId, entry);
  const added = chat.getMessage(documentId, id);
  if (added !== undefined && docText !== null) {
    const snapped = snapResultTargets(added as ChatEntry & MarkerMessage, docText);
    if (snapped !== added) chat.updateMessage(documentId, id, snapped);
  }
  return id;
}

function showMarkers(documentId: string, id: string, docText: string | null): void {
  const entry = chat.getMessage(documentId, id);
  if (entry === undefined) return;
  markersStore.getState().addMarkers(markersFromMessage(documentId, entry as ChatEntry & MarkerMessage), docText ?? undefined);
}

function finishedPlan(plan: PlanResultData, steps: PlanResultData['steps']): { planResult: PlanResultData; status: 'completed' | 'pending' } {
  const open = steps.findIndex((step) => step.status !== 'completed' && step.status !== 'skipped');
  const done = open < 0;
  const { completedAt: _old, ...rest } = plan;
  return {
    planResult: { ...rest, steps, currentStepIndex: done ? Math.max(steps.length - 1, 0) : open, ...(done ? { completedAt: new Date().toISOString() } : {}) },
    status: done ? 'completed' : 'pending',
  };
}

const SEVERITIES: Readonly<Record<string, 'critical' | 'info'>> = { high: 'critical', critical: 'critical', low: 'info', info: 'info' };

/** Turns a turn result's tool calls into entries and marker changes. */
export function processOrchestrationTools(documentId: string, assistantEntryId: string | null, toolCalls: readonly ToolCall[], docText: string | null): void {
  for (const call of toolCalls) {
    if (call.is_error) continue;
    if (READING_TOOLS.has(call.tool_name) && !call.output.startsWith(AGENT_STOP)) continue;
    const parsed = parseOrchestrationToolResult(call.tool_name, call.output);
    if (parsed === null) {
      if (call.output.trim() !== '') console.info(`[processOrchestrationTools] No parser branch for tool=${call.tool_name}; output dropped`);
      continue;
    }
    const agent = { type: 'agent', toolName: call.tool_name } as const;
    switch (parsed.kind) {
      case 'plan':
        chat.addMessage(documentId, {
          messageType: 'plan_result',
          source: agent,
          status: 'pending',
          planResult: { title: parsed.title, steps: parsed.steps, currentStepIndex: 0, createdAt: new Date().toISOString() },
        });
        break;
      case 'plan_update': {
        const entries = chat.getMessages(documentId);
        const named = parsed.planMessageId === undefined ? undefined : entries.find((entry) => entry.id === parsed.planMessageId && entry.messageType === 'plan_result');
        const plan = named ?? [...entries].reverse().find((entry) => entry.messageType === 'plan_result');
        if (plan?.planResult === undefined) break;
        const steps = plan.planResult.steps.map((step) => {
          const update = parsed.updates.find((candidate) => candidate.step_id === step.id);
          if (update === undefined) return step;
          return { ...step, ...(update.status !== undefined ? { status: update.status } : {}), ...(update.result !== undefined ? { result: update.result } : {}) };
        });
        chat.updateMessage(documentId, plan.id, finishedPlan(plan.planResult, steps));
        break;
      }
      case 'choice':
        chat.addMessage(documentId, {
          messageType: 'choice_result',
          source: agent,
          status: 'pending',
          choiceResult: { ...(parsed.context !== undefined ? { context: parsed.context } : {}), prompts: parsed.prompts, status: 'pending' },
        });
        break;
      case 'edit_review':
        if (parsed.editCount <= 0) break;
        chat.addMessage(documentId, {
          messageType: 'edit_review_result',
          source: agent,
          editReviewResult: { editSetId: '', summary: parsed.summary, editCount: parsed.editCount, status: 'pending' },
        });
        break;
      case 'markers': {
        if (parsed.markers === undefined) break;
        const messageId = assistantEntryId ?? `agent-${Date.now()}`;
        const markers = parsed.markers
          .filter((marker) => marker.matched)
          .map((marker) => ({
            id: marker.id,
            documentId,
            source: { type: 'agent', messageId, standalone: true } as const,
            semantics: marker.semantics,
            target: { type: 'pattern', text: marker.text_match } as const,
            color: marker.color,
            ...(marker.status !== undefined ? { status: marker.status } : {}),
            comment: marker.comment,
            ...(marker.category !== undefined ? { category: marker.category } : {}),
          }));
        markersStore.getState().addMarkers(markers, docText ?? undefined);
        break;
      }
      case 'clear_markers':
        markersStore.getState().clearForAgent(documentId, parsed.scope === 'all' ? null : parsed.scope === 'assessments' ? 'assessment' : 'annotation');
        break;
      case 'ostrel': {
        const recipe = findOstrel(parsed.ostrelId);
        let message;
        try {
          const result = applyMissingClausesMode(parseOstrelOutput(parsed.raw, parsed.outputType as OutputType), recipe?.missingClauses === true ? 'fragment' : 'off');
          message = resultToMessage(result);
        } catch (error) {
          console.warn('[processOrchestrationTools] Could not process the Ostrel result of', parsed.ostrelId, error);
          break;
        }
        const { shouldAutoActivate, ...fields } = message;
        const id = addResultEntry(
          documentId,
          {
            ...fields,
            source: { type: 'ostrel', ostrelId: parsed.ostrelId, ostrelName: recipe?.name ?? ostrelDisplayName(parsed.ostrelId), ...(recipe?.icon !== undefined ? { ostrelIcon: recipe.icon } : {}) },
            status: 'completed',
            isActive: shouldAutoActivate,
          },
          docText,
        );
        if (shouldAutoActivate) {
          if (message.messageType === 'traffic_light_result' || message.messageType === 'playbook_result') deactivateOtherAssessments(documentId, id);
          showMarkers(documentId, id, docText);
        }
        break;
      }
      case 'annotate': {
        if (parsed.annotations.length === 0) break;
        const annotations = parsed.annotations.map((item) => ({ id: item.id, type: 'highlight', color: item.color, note: item.comment, target: annotationTarget(item.target, docText) }));
        const id = addResultEntry(documentId, { messageType: 'annotations_result', source: agent, status: 'completed', isActive: true, annotationsResult: { summary: parsed.summary, annotations } }, docText);
        showMarkers(documentId, id, docText);
        break;
      }
      case 'assess': {
        const status = parsed.status === 'green' || parsed.status === 'yellow' || parsed.status === 'red' ? parsed.status : 'yellow';
        const issues = parsed.findings.flatMap((finding, index) =>
          finding.target === undefined
            ? []
            : [
                {
                  id: `finding_${index}`,
                  description: finding.description,
                  target: annotationTarget(finding.target, docText),
                  severity: SEVERITIES[finding.severity ?? ''] ?? ('warning' as const),
                  ...(finding.suggestion !== undefined ? { suggestion: finding.suggestion } : {}),
                },
              ],
        );
        const id = addResultEntry(
          documentId,
          {
            messageType: 'traffic_light_result',
            source: agent,
            status: 'completed',
            isActive: true,
            trafficLightResult: { status, reason: parsed.reason, issues, ...(parsed.category !== undefined ? { category: parsed.category } : {}) } as ChatEntry['trafficLightResult'],
          },
          docText,
        );
        deactivateOtherAssessments(documentId, id);
        showMarkers(documentId, id, docText);
        break;
      }
    }
  }
}
