import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { scanJson } from './jsonEnd';
import {
  ANNOTATIONS_CUT_OFF,
  ANNOTATIONS_UNREADABLE,
  applyMissingClausesMode,
  messageTypeToOutputType,
  missingClausesMode,
  parseOstrelOutput,
  PlaybookEnvelopeError,
  resultToMessage,
  stopReasonKind,
  tagPlaybookMode,
  TRAFFIC_LIGHT_CUT_OFF,
  TRAFFIC_LIGHT_UNREADABLE,
  type OstrelResult,
  type TrafficLightResult,
} from './api';

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
});

const longCutString = `{"overall_status": "red", "summary": "${'x'.repeat(590)}`;

describe('text, list and json answers', () => {
  it.each([
    ['text trims', 'text', '  hello \n', { type: 'text', content: 'hello' }],
    ['list from lines', 'list', '1. first\n2) second\n\n- third\n', { type: 'list', items: ['first', 'second', 'third'] }],
    ['list bullets', 'list', '* a\n• b', { type: 'list', items: ['a', 'b'] }],
    ['list from JSON array drops empty texts', 'list', '["a", "", "b"]', { type: 'list', items: ['a', 'b'] }],
    ['list from fenced items object', 'list', 'Here:\n```json\n{"items": ["x", 2]}\n```', { type: 'list', items: ['x', '2'] }],
    ['list from another JSON shape falls back to lines', 'list', '{"a": 1}', { type: 'list', items: ['{"a": 1}'] }],
    ['json parses', 'json', '```json\n{"a": [1]}\n```', { type: 'json', data: { a: [1] } }],
    ['json unparsable keeps trimmed raw', 'json', '  {not json ', { type: 'json', data: '{not json' }],
  ] as const)('%s', (_name, type, raw, expected) => {
    expect(parseOstrelOutput(raw, type)).toEqual(expected);
  });

  it.each([
    ['the prompt frame leaves a text answer', '"""\nThe rent is 1,200 euros.\n"""\n', 'The rent is 1200 euros.', 'The rent is 1,200 euros.'],
    ['blanks around the frame lines count for nothing', '\n  """ \n- [ ] Sign\n- [ ] Pay\n"""', 'Notes', '- [ ] Sign\n- [ ] Pay'],
    ['an input framed so keeps the frame', '"""\nquoted\n"""', '"""\nquote\n"""', '"""\nquoted\n"""'],
    ['a delimiter in a line is text', 'A """ here\n"""', 'x', 'A """ here\n"""'],
    ['two lines are no frame', '"""\n"""', 'x', '"""\n"""'],
  ] as const)('%s', (_name, raw, input, content) => {
    expect(parseOstrelOutput(raw, 'text', input)).toEqual({ type: 'text', content });
  });
});

describe('traffic-light answers', () => {
  const assessment = (overrides: Record<string, unknown> = {}) => ({ status: 'RED', target: { type: 'pattern', text: 'late fees' }, reason: 'Too high', ...overrides });

  it('reads a fenced block with prose around it', () => {
    const raw = `Sure, here it is:\n\`\`\`json\n${JSON.stringify({ overall_status: 'Red', summary: 'Risky', assessments: [assessment({ severity: 3, category: 'fees' })] })}\n\`\`\`\nHope it helps.`;
    expect(parseOstrelOutput(raw, 'traffic_light')).toEqual({
      type: 'traffic_light',
      overall: 'red',
      summary: 'Risky',
      assessments: [{ status: 'red', target: { type: 'pattern', text: 'late fees' }, reason: 'Too high', category: 'fees', severity: 1 }],
    });
  });

  it.each([
    ['only overall in upper case', { overall: 'GREEN', assessments: [] }, { overall: 'green', summary: '', assessments: [] }],
    ['unknown overall becomes yellow', { overall_status: 'blue', summary: 7 }, { overall: 'yellow', summary: '', assessments: [] }],
    ['one conforming among three', { overall: 'red', assessments: [assessment({ reason: '' }), assessment(), assessment({ target: { type: 'clause', text: 'x' } })] }, { overall: 'red', summary: '', assessments: [{ status: 'red', target: { type: 'pattern', text: 'late fees' }, reason: 'Too high' }] }],
    ['heading target and missing type', { overall: 'yellow', assessments: [assessment({ target: { type: 'heading', text: 'Fees' } }), assessment({ target: { text: 'x' }, status: 'green' })] }, { overall: 'yellow', summary: '', assessments: [{ status: 'red', target: { type: 'heading', text: 'Fees' }, reason: 'Too high' }, { status: 'green', target: { type: 'pattern', text: 'x' }, reason: 'Too high' }] }],
    ['missing clauses trimmed, bad entries dropped, skipped check', { overall: 'red', missing_clauses: [{ clause: ' Term ', reason: ' none ' }, { clause: '  ' }, 'x', { clause: 'Venue', reason: 3 }], missing_check: 'skipped' }, { overall: 'red', summary: '', assessments: [], missingClauses: [{ clause: 'Term', reason: 'none' }, { clause: 'Venue', reason: '' }], missingCheck: 'skipped_sections' }],
  ])('%s', (_name, answer, expected) => {
    expect(parseOstrelOutput(JSON.stringify(answer), 'traffic_light')).toEqual({ type: 'traffic_light', ...expected });
  });

  it.each([
    ['three assessments without reason', JSON.stringify({ overall: 'red', assessments: [assessment({ reason: '' }), assessment({ reason: undefined }), assessment({ reason: 5 })] }), TRAFFIC_LIGHT_UNREADABLE],
    ['not a traffic-light object', '{"verdict": "ok"}', TRAFFIC_LIGHT_UNREADABLE],
    ['a list', '[1, 2]', TRAFFIC_LIGHT_UNREADABLE],
    ['600 characters ending inside a string', longCutString, TRAFFIC_LIGHT_CUT_OFF],
    ['400 characters ending inside a string', longCutString.slice(0, 400), TRAFFIC_LIGHT_UNREADABLE],
    ['long but broken, not cut', `${longCutString}", "x" "y"}`, TRAFFIC_LIGHT_UNREADABLE],
    ['empty answer', '   \n', TRAFFIC_LIGHT_CUT_OFF],
  ])('%s fails with its message', (_name, raw, message) => {
    expect(parseOstrelOutput(raw, 'traffic_light')).toEqual({ type: 'traffic_light', overall: 'yellow', summary: message, assessments: [], error: message });
  });

  it('logs the failure with the output type, length and a collapsed preview', () => {
    parseOstrelOutput('{"a":\n\n  1', 'traffic_light');
    expect(console.warn).toHaveBeenCalledWith(
      '[OstrelProcessor] %s parse failed — raw length=%d, preview=%s, error=%s',
      'traffic_light',
      10,
      '{"a": 1',
      expect.any(String),
    );
  });
});

describe('annotation answers', () => {
  const parse = (value: unknown) => parseOstrelOutput(typeof value === 'string' ? value : JSON.stringify(value), 'annotations');

  it('keeps the first of repeated targets and reads each target kind', () => {
    const result = parse({
      annotations: [
        { target: { type: 'pattern', text: 'T' } },
        { target: { pattern: 'T', occurrence: 2 }, note: 'again' },
        { target: { pattern: 'U', occurrence: 2 }, match_all: true, comment: 'c' },
        { target: { type: 'range', start_offset: 1, end_offset: 4 }, note: 'n' },
        { target: { type: 'range', start_offset: 1, end_offset: 4 } },
        { target: { type: 'lines' } },
        'not an object',
      ],
    });
    expect(result.type === 'annotations' && result.items.map(({ id: _id, ...item }) => item)).toEqual([
      { annotation_type: 'highlight', color: '#3b82f6', note: '', target: { type: 'pattern', pattern: 'T', match_all: false } },
      { annotation_type: 'highlight', color: '#3b82f6', note: 'c', target: { type: 'pattern', pattern: 'U', match_all: true, occurrence: 2 } },
      { annotation_type: 'highlight', color: '#3b82f6', note: 'n', target: { type: 'range', start_offset: 1, end_offset: 4 } },
    ]);
    expect(result.type === 'annotations' && new Set(result.items.map((item) => item.id)).size).toBe(3);
  });

  it.each([
    ['a bare list', [{ target: { pattern: 'a' } }], 1],
    ['an items list', { items: [{ target: { pattern: 'a' } }] }, 1],
    ['an empty list', [], 0],
  ])('reads %s', (_name, value, count) => {
    const result = parse(value);
    expect(result).toMatchObject({ type: 'annotations' });
    expect(result.type === 'annotations' && [result.items.length, result.error]).toEqual([count, undefined]);
  });

  it.each([
    ['another shape', { notes: [] }, ANNOTATIONS_UNREADABLE],
    ['no conforming entry', [{ target: {} }, { note: 'x' }], ANNOTATIONS_UNREADABLE],
    ['cut off', `[{"target": {"pattern": "${'y'.repeat(600)}`, ANNOTATIONS_CUT_OFF],
    ['empty', '', ANNOTATIONS_CUT_OFF],
  ])('fails on %s', (_name, value, error) => {
    expect(parse(value)).toEqual({ type: 'annotations', items: [], error });
  });
});

describe('the end of a JSON text', () => {
  it.each([
    ['{"a": [1, true, null]}', 'complete'],
    ['"x"', 'complete'],
    ['-1.5e3', 'complete'],
    ['{"a": "unterminated', 'truncated'],
    ['{"a": [1, 2', 'truncated'],
    ['{"a": tr', 'truncated'],
    ['{"a": 1.', 'truncated'],
    ['{"a": "\\u00', 'truncated'],
    ['{"a', 'truncated'],
    ['[', 'truncated'],
    ['{"a": 1 "b": 2', 'invalid'],
    ['{"a": 1}}', 'invalid'],
    ['{a: 1', 'invalid'],
    ['[1, 2] x', 'invalid'],
    ['{"a": "x\ny"', 'invalid'],
    ['[01', 'invalid'],
  ])('%s is %s', (text, expected) => {
    expect(scanJson(text)).toBe(expected);
  });

  it('scans deep nesting without recursion', () => {
    expect(scanJson('['.repeat(100_000))).toBe('truncated');
  });
});

const envelope = () => ({
  complete: true,
  document_hash: 'abcd',
  dropped: 0,
  playbook: { file_name: 'nda.playbook.md', hash: 'sha256:00', header: { agreement_type: 'NDA', governing_law: null }, name: 'NDA', path: '/p/nda.playbook.md' },
  positions: [
    {
      acceptable: ['two years'],
      coverage: 'full',
      evidence: [
        { quote: 'q1', reason: 'r1', verdict: 'aligned' },
        { quote: 'q2', reason: 'r2', verdict: 'deviation' },
      ],
      id: 'term',
      outcome: 'evidence',
      preferred: 'one year',
      priority: 'high',
      required: true,
      title: 'Term',
      unacceptable: null,
    },
    { acceptable: [], coverage: 'partial', evidence: [{ quote: 'q3', reason: 'r3', verdict: 'fallback' }], id: 'law', outcome: 'evidence', preferred: 'x', priority: 'low', required: false, title: 'Law' },
  ],
});

describe('playbook verdicts', () => {
  it('converts the envelope, numbering evidence across positions', () => {
    const result = parseOstrelOutput(JSON.stringify(envelope()), 'playbook_verdicts');
    if (result.type !== 'playbook_verdicts') throw new Error('wrong type');
    const { data } = result;
    expect(data.playbook.header).toEqual({ agreement_type: 'NDA', our_side: null, governing_law: null });
    expect([data.documentHash, data.complete, data.dropped]).toEqual(['abcd', true, 0]);
    expect(data.positions.map((position) => position.findingId)).toEqual(['pos_term', 'pos_law']);
    expect(data.positions.flatMap((position) => position.evidence.map((item) => item.id))).toEqual(['ev_0', 'ev_1', 'ev_2']);
    expect(data.positions[0]?.evidence[1]).toEqual({ quote: 'q2', reason: 'r2', verdict: 'deviation', id: 'ev_1', target: { text: 'q2' }, verified: false, section: null });
    expect(data.positions[1]?.unacceptable).toBeNull();
  });

  type Envelope = ReturnType<typeof envelope> & Record<string, unknown>;
  it.each<[string, (value: Envelope) => unknown]>([
    ['not JSON', () => '{"result": '],
    ['result is not an object', () => [1]],
    ['result.playbook is not an object', (value) => ({ ...value, playbook: null })],
    ['playbook.hash is not a string', (value) => ({ ...value, playbook: { ...value.playbook, hash: 1 } })],
    ['playbook.header is not an object', (value) => ({ ...value, playbook: { ...value.playbook, header: [] } })],
    ['playbook.header.our_side is not a string', (value) => ({ ...value, playbook: { ...value.playbook, header: { our_side: false } } })],
    ['result.document_hash is not a string', (value) => ({ ...value, document_hash: undefined })],
    ['result.complete is not a boolean', (value) => ({ ...value, complete: 'yes' })],
    ['result.dropped is not a count', (value) => ({ ...value, dropped: -1 })],
    ['result.dropped is not a count', (value) => ({ ...value, dropped: 1.5 })],
    ['result.positions is not a list', (value) => ({ ...value, positions: {} })],
    ['positions[1] is not an object', (value) => ({ ...value, positions: [value.positions[0], 'x'] })],
    ['positions[0].priority is not one of high, medium, low', (value) => ({ ...value, positions: [{ ...value.positions[0], priority: 'urgent' }] })],
    ['positions[0].acceptable[1] is not a string', (value) => ({ ...value, positions: [{ ...value.positions[0], acceptable: ['a', 2] }] })],
    ['positions[0].unacceptable is not a string', (value) => ({ ...value, positions: [{ ...value.positions[0], unacceptable: 3 }] })],
    ['positions[0].outcome is not one of evidence, missing, not_present, incomplete', (value) => ({ ...value, positions: [{ ...value.positions[0], outcome: 'absent' }] })],
    ['positions[0].evidence[1].verdict is not one of aligned, fallback, deviation', (value) => ({ ...value, positions: [{ ...value.positions[0], evidence: [value.positions[0]?.evidence[0], { quote: 'q', reason: 'r', verdict: 'bad' }] }] })],
    ['positions[1].evidence[0] is not an object', (value) => ({ ...value, positions: [value.positions[0], { ...value.positions[1], evidence: [null] }] })],
  ])('fails with "%s"', (detail, change) => {
    const value = change(envelope() as Envelope);
    const raw = typeof value === 'string' ? value : JSON.stringify(value);
    let caught: unknown;
    try {
      parseOstrelOutput(raw, 'playbook_verdicts');
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(PlaybookEnvelopeError);
    expect((caught as Error).name).toBe('PlaybookEnvelopeError');
    expect((caught as Error).message).toBe(`Playbook Check returned a result the app cannot read (${detail}).`);
  });

  it('is tagged with where it ran', () => {
    const result = parseOstrelOutput(JSON.stringify(envelope()), 'playbook_verdicts');
    expect(tagPlaybookMode(result, 'local', { id: 'qwen-3b', name: 'Qwen 3B' })).toMatchObject({ data: { mode: 'local', modelName: 'Qwen 3B' } });
    expect(tagPlaybookMode(result, 'local', { id: 'qwen-3b' })).toMatchObject({ data: { mode: 'local', modelName: 'qwen-3b' } });
    expect(tagPlaybookMode(result, 'cloud', { id: 'qwen-3b' })).toMatchObject({ data: { mode: 'cloud', modelName: null } });
    const text: OstrelResult = { type: 'text', content: 'x' };
    expect(tagPlaybookMode(text, 'local')).toBe(text);
  });
});

describe('missing-clauses modes', () => {
  const clauses = Array.from({ length: 25 }, (_, index) => ({ clause: `c${index}`, reason: '' }));
  const base: TrafficLightResult = { type: 'traffic_light', overall: 'red', summary: 's', assessments: [], missingClauses: clauses };

  it.each([
    ['whole keeps the first 20', base, 'whole', { missingClauses: clauses.slice(0, 20), missingCheck: 'done' }],
    ['whole without clauses gives an empty list', { ...base, missingClauses: undefined }, 'whole', { missingClauses: [], missingCheck: 'done' }],
    ['whole keeps a skipped check', { ...base, missingCheck: 'skipped_sections' }, 'whole', { missingCheck: 'skipped_sections' }],
    ['fragment', base, 'fragment', { missingCheck: 'skipped_fragment' }],
    ['sections', base, 'sections', { missingCheck: 'skipped_sections' }],
    ['off', { ...base, missingCheck: 'done' }, 'off', {}],
    ['an error drops both', { ...base, error: 'e' }, 'whole', { error: 'e' }],
  ] as const)('%s', (_name, result, mode, expected) => {
    const { missingClauses: _c, missingCheck: _m, ...rest } = result as TrafficLightResult;
    expect(applyMissingClausesMode(result as TrafficLightResult, mode)).toEqual({ ...rest, ...expected });
  });

  it('applies only to traffic-light results and only when the recipe asks', () => {
    const text: OstrelResult = { type: 'text', content: 'x' };
    expect(applyMissingClausesMode(text, 'whole')).toBe(text);
    expect([missingClausesMode(true, 'whole'), missingClausesMode(false, 'whole'), missingClausesMode(undefined, 'sections')]).toEqual(['whole', 'off', 'off']);
  });
});

describe('result messages', () => {
  it.each([
    [{ type: 'text', content: 'hi' }, { messageType: 'text_result', shouldAutoActivate: false, textResult: { text: 'hi', executionTimeMs: 12 } }],
    [{ type: 'list', items: ['a', 'b'] }, { messageType: 'list_result', shouldAutoActivate: false, listResult: { items: [{ id: 'item_0', label: 'a', selected: false }, { id: 'item_1', label: 'b', selected: false }], listType: 'suggestions' } }],
    [{ type: 'json', data: [1] }, { messageType: 'json_result', shouldAutoActivate: false, jsonResult: { data: [1] } }],
    [
      { type: 'traffic_light', overall: 'yellow', summary: 'S', assessments: [{ status: 'green', target: { type: 'heading', text: 'H' }, reason: 'ok' }, { status: 'red', target: { type: 'pattern', text: 'P' }, reason: 'bad' }], missingClauses: [{ clause: 'C', reason: 'R' }], missingCheck: 'done' },
      {
        messageType: 'traffic_light_result',
        shouldAutoActivate: true,
        trafficLightResult: {
          status: 'yellow',
          reason: 'S',
          issues: [
            { id: 'assessment_0', description: 'ok', target: { type: 'pattern', pattern: 'H', match_all: false }, severity: 'warning' },
            { id: 'assessment_1', description: 'bad', target: { type: 'pattern', pattern: 'P', match_all: false }, severity: 'critical' },
          ],
          missingClauses: [{ id: 'missing_0', clause: 'C', reason: 'R' }],
          missingCheck: 'done',
        },
      },
    ],
    [{ type: 'traffic_light', overall: 'yellow', summary: 'E', assessments: [], error: 'E' }, { messageType: 'traffic_light_result', shouldAutoActivate: false, trafficLightResult: { status: 'yellow', reason: 'E', error: 'E', issues: [] } }],
    [
      { type: 'annotations', items: [{ id: 'u1', annotation_type: 'highlight', color: '#3b82f6', note: 'n', target: { type: 'range', start_offset: 0, end_offset: 2 } }] },
      { messageType: 'annotations_result', shouldAutoActivate: true, annotationsResult: { summary: '1 annotation', annotations: [{ id: 'u1', type: 'highlight', color: '#3b82f6', note: 'n', target: { type: 'range', start_offset: 0, end_offset: 2 } }] } },
    ],
    [{ type: 'annotations', items: [] }, { messageType: 'annotations_result', shouldAutoActivate: true, annotationsResult: { summary: '0 annotations', annotations: [] } }],
    [{ type: 'annotations', items: [], error: 'E' }, { messageType: 'annotations_result', shouldAutoActivate: false, annotationsResult: { summary: 'E', failed: true, annotations: [] } }],
  ] as const)('%j', (result, expected) => {
    expect(resultToMessage(result as OstrelResult, 12)).toEqual(expected);
  });

  it('maps message types back to output types and stop reasons to kinds', () => {
    expect(['text_result', 'list_result', 'traffic_light_result', 'annotations_result', 'json_result', 'playbook_result', 'user', 'toString'].map(messageTypeToOutputType)).toEqual([
      'text',
      'list',
      'traffic_light',
      'annotations',
      'json',
      'playbook_verdicts',
      null,
      null,
    ]);
    expect(['max_tokens', 'model_context_window_exceeded', 'refusal', 'end_turn', null].map(stopReasonKind)).toEqual(['cut_off', 'cut_off', 'refused', null, null]);
  });
});
