import { describe, expect, it } from 'vitest';
import type { Marker } from '../markers/api';
import { buildUserContext, codePointToUtf16, DIGEST_JSON_LIMIT, markersDigest, pendingPlanDigest, utf16ToCodePoint } from './userContext';
import type { ChatEntry } from './types';

const marker = (id: string, changes: Partial<Marker>): Marker => ({
  id,
  documentId: 'doc',
  source: { type: 'agent', messageId: 'm' },
  semantics: 'assessment',
  target: { type: 'pattern', text: id },
  color: '#f00',
  comment: '',
  resolvedRange: { from: 0, to: 1 },
  ...changes,
});

describe('offsets between the editor and the back end', () => {
  const text = 'a😀b𝄞c';
  it.each([
    [0, 0],
    [1, 1],
    [3, 2],
    [4, 3],
    [6, 4],
    [7, 5],
  ])('UTF-16 offset %i is character %i, and back', (units, chars) => {
    expect(utf16ToCodePoint(text, units)).toBe(chars);
    expect(codePointToUtf16(text, chars)).toBe(units);
  });

  it('sends the selection and caret in characters', () => {
    const doc = '😀😀 first line\nsecond';
    const from = doc.indexOf('first');
    const context = buildUserContext(
      { selection: { text: 'first', from, to: from + 5, truncated: false }, viewport: { scrollPercentage: 12.6, sectionDisplay: null }, cursorOffset: from, timestamp: 'T' },
      doc,
      null,
      null,
    );
    expect(context).toEqual({
      selection: { text: 'first', start_offset: 3, end_offset: 8, is_collapsed: false },
      viewport: { scroll_percentage: 13, section_display: null },
      focus: { cursor_offset: 3, line_preview: '😀😀 first line' },
      captured_at: 'T',
    });
  });
});

describe('the markers digest', () => {
  it('is absent without placed markers and counts only placed ones', () => {
    expect(markersDigest([marker('a', { resolvedRange: undefined })])).toBeNull();
    expect(markersDigest([marker('a', { status: 'green' }), marker('b', { semantics: 'annotation', color: '#0f0' }), marker('c', { semantics: 'annotation', resolvedRange: undefined })])).toEqual({
      assessments: { red: 0, yellow: 0, green: 1, red_comments: [] },
      annotations: { count: 1, colors: ['#0f0'] },
    });
  });

  it('keeps the shortest red comments, cut to 80 characters, and drops them from the end past the limit', () => {
    const long = (letter: string) => letter.repeat(300);
    const reds = ['zz', 'aa', 'b', long('x'), long('y')].map((comment, index) => marker(`r${index}`, { status: 'red', comment }));
    expect(markersDigest(reds)!.assessments!.red_comments).toEqual(['b', 'aa', 'zz']);
    const cut = markersDigest([marker('x', { status: 'red', comment: `${'w'.repeat(78)} tail` })])!.assessments!.red_comments[0]!;
    expect([...cut]).toHaveLength(79);
    expect(cut.endsWith('w…')).toBe(true);
    const colours = Array.from({ length: 40 }, (_, index) => marker(`n${index}`, { semantics: 'annotation', color: `#${String(index).padStart(6, '0')}-${'c'.repeat(40)}` }));
    const digest = markersDigest([...colours, ...[long('p'), long('q'), long('r')].map((comment, index) => marker(`q${index}`, { status: 'red', comment }))])!;
    expect(digest.annotations!.colors).toHaveLength(6);
    expect(JSON.stringify(digest).length).toBeLessThanOrEqual(DIGEST_JSON_LIMIT);
    expect(digest.assessments!.red_comments.length).toBeLessThan(3);
    expect(digest.assessments!.red_comments.length).toBeGreaterThan(0);
  });
});

describe('the pending-plan digest', () => {
  const plan = (statuses: string[], title = ''): ChatEntry =>
    ({ id: 'p', documentId: 'doc', createdAt: '', messageType: 'plan_result', source: { type: 'agent', toolName: 'create_plan' }, planResult: { title, currentStepIndex: 0, createdAt: '', steps: statuses.map((status, index) => ({ id: String(index), description: '', status })) } }) as ChatEntry;
  it.each([
    [[], null],
    [['completed', 'skipped'], null],
    [['completed', 'pending', 'skipped'], { title: 'untitled', completed_steps: 1, total_steps: 3 }],
  ])('%j', (statuses, expected) => {
    expect(pendingPlanDigest([plan(statuses)])).toEqual(expected);
  });
});
