import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { markersStore } from '../markers/api';
import { chat, chatStore } from './chatStore';
import { parseOrchestrationToolResult } from './toolResults';
import { processOrchestrationTools } from './toolProcessing';
import type { ToolCall } from './types';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

describe('reading tool outputs', () => {
  it.each([
    ['create_plan', 'AGENT_STOP:PLAN_RESULT:{"title":"T","steps":[{"id":"1","description":"d","status":"pending"}]}', { kind: 'plan', title: 'T' }],
    ['semantic_search', 'CHOICE_RESULT:{"prompts":[]}', null],
    ['semantic_search', 'AGENT_STOP:CHOICE_RESULT:{"prompts":[{"id":"semantic_search_all","question":"Search all?","type":"confirm"}]}', { kind: 'choice' }],
    ['annotate_document', 'MARKERS_RESULT:{"markers":[]}\n\nPlaced 0 markers.', { kind: 'markers', markers: [] }],
    ['clear_markers', 'CLEAR_MARKERS_RESULT:{"scope":"all"}\n\nCleared.', { kind: 'clear_markers', scope: 'all' }],
    ['execute_ostrel', 'OSTREL_RESULT:{"ostrel_id":"x","output_type":"text"}', null],
    ['edit_document', 'AGENT_STOP:EDIT_REVIEW:{"summary":"s","editCount":2}', { kind: 'edit_review', editCount: 2 }],
    ['prompt_user', 'CHOICE_RESULT:{not json', null],
  ])('%s %#', (tool, output, expected) => {
    const parsed = parseOrchestrationToolResult(tool, output);
    if (expected === null) expect(parsed).toBeNull();
    else expect(parsed).toMatchObject(expected);
  });
});

describe('processing a turn’s tool calls', () => {
  const call = (tool_name: string, output: string, is_error = false): ToolCall => ({ tool_name, input: {}, output, is_error });
  beforeEach(() => {
    installFakeBackend({ save_chat_message: () => null, save_chat_messages_batch: () => null });
    chatStore.setState({ documents: {} });
    markersStore.getState().clearForAgent('doc', null);
  });
  const entries = () => chat.getMessages('doc');

  it('updates the newest plan when the update names none, completing a plan whose steps are all skipped', () => {
    const plan = (title: string) => call('create_plan', `PLAN_RESULT:${JSON.stringify({ title, steps: [{ id: 'a', description: 'A', status: 'pending' }, { id: 'b', description: 'B', status: 'pending' }] })}`);
    processOrchestrationTools('doc', null, [plan('old'), plan('new')], null);
    processOrchestrationTools('doc', null, [call('update_plan', 'PLAN_UPDATE:{"updates":[{"step_id":"a","status":"skipped"},{"step_id":"b","status":"skipped","result":"r"}]}')], null);
    const [older, newer] = entries();
    expect(older!.status).toBe('pending');
    expect(newer).toMatchObject({ status: 'completed', planResult: { currentStepIndex: 1, steps: [{ status: 'skipped' }, { status: 'skipped', result: 'r' }] } });
    expect(newer!.planResult!.completedAt).toBeDefined();
  });

  it('makes no card for failed calls, reading tools that did not stop, or an edit review of no edits', () => {
    processOrchestrationTools(
      'doc',
      null,
      [call('prompt_user', 'CHOICE_RESULT:{"prompts":[]}', true), call('semantic_search', '{"prompts":[]}'), call('edit_document', 'AGENT_STOP:EDIT_REVIEW:{"summary":"s","editCount":0}'), call('get_outline', 'AGENT_STOP:x')],
      null,
    );
    expect(entries()).toEqual([]);
  });

  it('turns an assessment into a traffic-light result: unknown status yellow, severities mapped, untargeted findings counted', () => {
    const output = {
      status: 'purple',
      reason: 'why',
      findings: [
        { description: 'no target', severity: 'high' },
        { description: 'medium', severity: 'medium', target: { type: 'pattern', pattern: 'beta' } },
        { description: 'low', severity: 'low', target: { from: 0, to: 4 } },
      ],
    };
    processOrchestrationTools('doc', 'answer', [call('assess', `TRAFFIC_LIGHT_RESULT:${JSON.stringify(output)}`)], 'alpha beta');
    const [entry] = entries();
    expect(entry).toMatchObject({ messageType: 'traffic_light_result', isActive: true, trafficLightResult: { status: 'yellow' } });
    expect(entry!.trafficLightResult!.issues.map((issue) => [issue.id, issue.severity])).toEqual([
      ['finding_1', 'warning'],
      ['finding_2', 'info'],
    ]);
    expect(markersStore.getState().getMarkersForDocument('doc').map((marker) => marker.comment)).toEqual(['medium', 'low', 'why']);
  });

  it('converts range targets from characters to the editor’s UTF-16 units', () => {
    const text = '😀😀 alpha';
    processOrchestrationTools('doc', 'answer', [call('annotate', `ANNOTATIONS_RESULT:${JSON.stringify({ summary: 's', annotations: [{ id: 'n1', color: '#f00', comment: 'c', target: { from: 3, to: 8 } }] })}`)], text);
    const target = entries()[0]!.annotationsResult!.annotations[0]!.target;
    expect(target).toEqual({ type: 'range', start_offset: 5, end_offset: 10 });
    expect(text.slice(5, 10)).toBe('alpha');
  });
});
