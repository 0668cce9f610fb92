import { describe, expect, it, vi } from 'vitest';
import type { PlaybookMessageData, TrafficLightIssue } from '../ostrelResults/resultMessage';
import { carryOverDecisions } from './carryOver';
import { markersFromMessage } from './fromMessage';
import type { MarkerMessage } from './message';
import { createMarkersStore } from './markersStore';
import { jumpToMarker, MARKER_GONE_TEXT, MARKER_UNRESOLVED_TEXT } from './useJumpToMarker';
import { toast } from 'sonner';
import { useDocumentsStore } from '../stores/documentsStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const issue = (id: string, pattern: string, severity: TrafficLightIssue['severity'], description = 'd'): TrafficLightIssue => ({
  id,
  description,
  severity,
  target: { type: 'pattern', pattern, match_all: false },
});

const traffic = (overrides: Partial<NonNullable<MarkerMessage['trafficLightResult']>> = {}): MarkerMessage => ({
  id: 'm1',
  messageType: 'traffic_light_result',
  trafficLightResult: {
    status: 'green',
    reason: 'Mostly fine',
    issues: [issue('assessment_0', 'late fees', 'critical'), issue('assessment_1', 'term', 'warning'), issue('assessment_2', 'law', 'info')],
    missingClauses: [
      { id: 'missing_0', clause: 'Venue', reason: 'not named' },
      { id: 'missing_1', clause: 'Notice', reason: '' },
    ],
    ...overrides,
  },
});

const evidence = (id: string, verdict: 'aligned' | 'fallback' | 'deviation', verified = true) => ({ id, verdict, quote: `q-${id}`, reason: `r-${id}`, target: { text: `t-${id}`, occurrence: 2 }, verified, section: null });

const playbook = (dismissed: string[] = []): MarkerMessage => {
  const position = (id: string, outcome: 'evidence' | 'missing', items: ReturnType<typeof evidence>[]) => ({
    id,
    title: id.toUpperCase(),
    required: true,
    priority: 'high' as const,
    preferred: '',
    acceptable: [],
    unacceptable: null,
    outcome,
    coverage: 'full' as const,
    evidence: items,
    findingId: `pos_${id}`,
  });
  const result: PlaybookMessageData = {
    playbook: { name: 'P', file_name: 'p', path: '/p', hash: 'h', header: { agreement_type: null, our_side: null, governing_law: null } },
    documentHash: 'd',
    complete: true,
    dropped: 0,
    positions: [position('a', 'evidence', [evidence('ev_0', 'deviation'), evidence('ev_1', 'fallback'), evidence('ev_2', 'aligned'), evidence('ev_3', 'deviation', false)]), position('b', 'missing', [])],
    dismissedFindingIds: dismissed,
  };
  return { id: 'm2', messageType: 'playbook_result', playbookResult: result };
};

describe('markers of result messages', () => {
  it('a traffic-light result gives issues, missing clauses and the overall indicator', () => {
    const markers = markersFromMessage('doc', traffic(), { showFallbacks: true });
    expect(markers.map((marker) => [marker.id, marker.status, marker.target, marker.comment])).toEqual([
      ['m1_assessment_0', 'red', { type: 'pattern', text: 'late fees' }, 'd'],
      ['m1_assessment_1', 'yellow', { type: 'pattern', text: 'term' }, 'd'],
      ['m1_assessment_2', 'green', { type: 'pattern', text: 'law' }, 'd'],
      ['m1_missing_0', 'red', { type: 'document', label: 'Venue' }, 'Venue: not named'],
      ['m1_missing_1', 'red', { type: 'document', label: 'Notice' }, 'Notice'],
      ['ind_m1', 'green', { type: 'pattern', text: '' }, 'Mostly fine'],
    ]);
    expect(markers[0]).toMatchObject({ source: { type: 'agent', messageId: 'm1' }, semantics: 'assessment', color: 'var(--signal-risk)' });
  });

  it.each([
    ['an error', { error: 'E' }],
    ['a green batch with failed sections', { batchRetry: { failed: [1] } }],
    ['a green batch with a failed count', { batchPartial: { failed: 2 } }],
    ['no reason', { reason: '' }],
  ])('no overall indicator for %s, issues stay', (_name, overrides) => {
    const ids = markersFromMessage('doc', traffic(overrides), { showFallbacks: true }).map((marker) => marker.id);
    expect(ids).not.toContain('ind_m1');
    expect(ids).toContain('m1_assessment_0');
  });

  it('dismissed findings give no marker', () => {
    const ids = markersFromMessage('doc', traffic({ dismissedFindingIds: ['assessment_1', 'missing_0'] }), { showFallbacks: true }).map((marker) => marker.id);
    expect(ids).toEqual(['m1_assessment_0', 'm1_assessment_2', 'm1_missing_1', 'ind_m1']);
  });

  it.each([
    [true, [], ['m2_ev_0', 'm2_ev_1', 'm2_pos_b']],
    [false, [], ['m2_ev_0', 'm2_pos_b']],
    [true, ['ev_0', 'pos_b'], ['m2_ev_1']],
    [true, ['pos_a'], ['m2_pos_b']],
  ])('a playbook result with fallbacks %s and %j dismissed', (showFallbacks, dismissed, ids) => {
    const markers = markersFromMessage('doc', playbook(dismissed), { showFallbacks });
    expect(markers.map((marker) => marker.id)).toEqual(ids);
  });

  it('playbook markers carry their position, quote place and colour', () => {
    const [deviation, fallback, missing] = markersFromMessage('doc', playbook(), { showFallbacks: true });
    expect(deviation).toMatchObject({ status: 'red', target: { type: 'pattern', text: 't-ev_0', occurrence: 2 }, comment: 'r-ev_0', position: { id: 'a', title: 'A', verdict: 'deviation', priority: 'high' } });
    expect(fallback).toMatchObject({ status: 'yellow', color: 'var(--signal-review)', position: { verdict: 'fallback' } });
    expect(missing).toMatchObject({ status: 'red', target: { type: 'document', label: 'B' }, comment: '', position: { verdict: 'missing' } });
  });

  it('annotations keep their id and colour, skip deleted ones and use edited notes', () => {
    const message: MarkerMessage = {
      id: 'm3',
      messageType: 'annotations_result',
      annotationsResult: {
        summary: '3 annotations',
        annotations: [
          { id: 'a1', type: 'highlight', color: '#3b82f6', note: 'n1', target: { type: 'pattern', pattern: 'x', match_all: false, occurrence: 2 } },
          { id: 'a2', type: 'highlight', color: '#ff0000', note: 'n2', target: { type: 'range', start_offset: 3, end_offset: 9 } },
          { id: 'a3', type: 'highlight', color: '#3b82f6', note: '', target: { type: 'pattern', pattern: 'y', match_all: false } },
        ],
        deletedAnnotationIds: ['a3'],
        editedNotes: { a2: 'edited' },
      },
    };
    expect(markersFromMessage('doc', message, { showFallbacks: true }).map((marker) => [marker.id, marker.semantics, marker.color, marker.target, marker.comment])).toEqual([
      ['a1', 'annotation', '#3b82f6', { type: 'pattern', text: 'x', occurrence: 2 }, 'n1'],
      ['a2', 'annotation', '#ff0000', { type: 'range', from: 3, to: 9 }, 'edited'],
    ]);
    expect(markersFromMessage('doc', { id: 'm4', messageType: 'text_result', textResult: { text: 'x' } })).toEqual([]);
  });
});

describe('carrying decisions over to a new result', () => {
  it('pairs traffic-light findings by target and description, each new one taken once', () => {
    const previous = traffic({ issues: [issue('assessment_0', 'fee', 'critical', 'high'), issue('assessment_1', 'fee', 'critical', 'high'), issue('assessment_2', 'gone', 'warning')], dismissedFindingIds: ['assessment_1', 'assessment_0', 'assessment_2', 'missing_1'] });
    const next = traffic({ issues: [issue('assessment_0', 'new', 'warning'), issue('assessment_1', 'fee', 'critical', 'high'), issue('assessment_2', 'fee', 'critical', 'high')], missingClauses: [{ id: 'missing_0', clause: 'Notice', reason: 'x' }] });
    expect(carryOverDecisions(previous, next).trafficLightResult?.dismissedFindingIds).toEqual(['assessment_1', 'assessment_2', 'missing_0']);
  });

  it('leaves a list that was empty as the new result has it', () => {
    const next = traffic({ dismissedFindingIds: ['assessment_0'] });
    expect(carryOverDecisions(traffic({ dismissedFindingIds: [] }), next)).toBe(next);
  });

  it('pairs playbook positions by outcome and evidence by verdict and quote', () => {
    const next = playbook();
    const carried = carryOverDecisions(playbook(['pos_b', 'ev_1', 'ev_9']), next);
    expect(carried.playbookResult?.dismissedFindingIds).toEqual(['pos_b', 'ev_1']);
  });

  it('maps deleted annotations and edited notes to the new ids', () => {
    const annotation = (id: string, pattern: string, note: string) => ({ id, type: 'highlight', color: '#3b82f6', note, target: { type: 'pattern' as const, pattern, match_all: false } });
    const previous: MarkerMessage = { id: 'm', messageType: 'annotations_result', annotationsResult: { summary: '', annotations: [annotation('o1', 'a', 'n'), annotation('o2', 'b', '')], deletedAnnotationIds: ['o2'], editedNotes: { o1: 'mine', gone: 'x' } } };
    const next: MarkerMessage = { id: 'm', messageType: 'annotations_result', annotationsResult: { summary: '', annotations: [annotation('n1', 'b', ''), annotation('n2', 'a', 'n')] } };
    const carried = carryOverDecisions(previous, next).annotationsResult;
    expect([carried?.deletedAnnotationIds, carried?.editedNotes]).toEqual([['n1'], { n2: 'mine' }]);
  });
});

describe('jumping to a marker', () => {
  it('tells when the marker is gone or unplaced, else asks the editor for its range', () => {
    const store = createMarkersStore({ storage: null, target: null });
    store.getState().addMarkers(
      [
        { id: 'placed', documentId: 'doc', source: { type: 'user' }, semantics: 'annotation', target: { type: 'pattern', text: 'beta' }, color: 'c', comment: '' },
        { id: 'lost', documentId: 'doc', source: { type: 'user' }, semantics: 'annotation', target: { type: 'pattern', text: 'nowhere to be found' }, color: 'c', comment: '' },
      ],
      'alpha beta',
    );
    useDocumentsStore.setState({ selectedPath: '/w/a.md', pendingScrollTarget: null });
    expect(jumpToMarker('nothing', store)).toBe(false);
    expect(jumpToMarker('lost', store)).toBe(false);
    expect(vi.mocked(toast.error).mock.calls.map((call) => call[0])).toEqual([MARKER_GONE_TEXT, MARKER_UNRESOLVED_TEXT]);
    expect(jumpToMarker('placed', store)).toBe(true);
    expect(useDocumentsStore.getState().pendingScrollTarget).toMatchObject({ kind: 'pos', pos: 6, to: 10 });
  });
});
