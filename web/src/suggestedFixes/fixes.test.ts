// @vitest-environment jsdom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { editorDocumentId } from '../editor/documentIdFacet';
import { installFakeBackend } from '../ipc/testing';
import { markerStateFields } from '../markers/display/markerFields';
import { markersStore } from '../markers/markersStore';
import type { MarkerInput } from '../markers/types';
import { stagedEditsStore } from '../stagedEdits/stagedEditsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useBackgroundMarksStore } from '../documents/backgroundMarks';
import { candidatesStore } from './candidatesStore';
import { suggestedFixes } from './candidatesWidget';
import { chooseCandidate, DOCUMENT_CHANGED_TEXT, openCandidatesForMarkers, openCandidatesForSelection, retryCandidates, setFindingLookup } from './fixRequests';
import { remediationInput, withoutEnclosingQuotes } from './remediationInput';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), success: vi.fn() }) }));

Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

const TEXT = 'The rent is due monthly. Late fees are high.';
const views: EditorView[] = [];
let counter = 0;

function editor(text = TEXT) {
  const documentId = `fix-doc-${(counter += 1)}`;
  const parent = document.createElement('div');
  document.body.append(parent);
  const view = new EditorView({ state: EditorState.create({ doc: text, extensions: [editorDocumentId.of(() => documentId), ...markerStateFields, suggestedFixes()] }), parent });
  views.push(view);
  return { view, documentId };
}

function assessment(documentId: string, id: string, text: string, status: 'red' | 'yellow', extra: Partial<MarkerInput> = {}): MarkerInput {
  return { id, documentId, source: { type: 'agent', messageId: 'm1' }, semantics: 'assessment', target: { type: 'pattern', text }, color: '', status, comment: `Fix ${id}`, category: 'Terms', ...extra };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const VARIANTS = [
  { text: 'The rent is due quarterly.', rationale: 'Matches the playbook.' },
  { text: 'Rent is due each quarter.', rationale: 'Shorter.' },
];

afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
  setFindingLookup(null);
});

describe('suggested fixes', () => {
  it('asks for the most severe marker, shows the variants, and a choice replaces the passage and removes the marker', async () => {
    const fake = installFakeBackend({ remediate_fragment: () => VARIANTS });
    const { view, documentId } = editor();
    markersStore.getState().addMarkers([assessment(documentId, 'late', 'Late fees are high.', 'yellow'), assessment(documentId, 'rent', 'The rent is due monthly.', 'red')], TEXT);
    const setId = openCandidatesForMarkers(view, documentId, ['late', 'rent']);
    await vi.waitFor(() => expect(candidatesStore.getState().byId(setId)?.status).toBe('ready'));
    const call = fake.calls.find((entry) => entry.command === 'remediate_fragment')!;
    expect(call.args).toEqual({ provider: 'Local', input: { anchored_text: 'The rent is due monthly.', comment: 'Fix rent', status: 'red', category: 'Terms', severity: '' }, cancelKey: setId });
    expect(Object.keys((call.args as { input: object }).input)).toEqual(['anchored_text', 'comment', 'status', 'category', 'severity']);

    await settle();
    const panel = view.dom.querySelector<HTMLElement>('.cm-candidates-panel')!;
    expect(panel.getAttribute('aria-label')).toBe('Suggested fixes');
    expect(view.dom.querySelector('.cm-candidate-original')?.textContent).toBe('The rent is due monthly.');
    panel.dispatchEvent(new KeyboardEvent('keydown', { key: '3', bubbles: true }));
    expect(candidatesStore.getState().byId(setId)).toBeDefined();
    panel.dispatchEvent(new KeyboardEvent('keydown', { key: '2', bubbles: true }));
    expect(view.state.doc.toString()).toBe('Rent is due each quarter. Late fees are high.');
    expect(markersStore.getState().markers.has('rent')).toBe(false);
    expect(stagedEditsStore.getState().hasPendingEdits(documentId)).toBe(false);
    await settle();
    expect(view.dom.querySelector('.cm-candidates-panel')).toBeNull();
  });

  it('stops the model call when the set is closed before its answer, and not once it answered', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const fake = installFakeBackend({ remediate_fragment: () => new Promise((resolve) => answers.push(resolve)), cancel_chat: () => null });
    const stops = () => fake.calls.filter((entry) => entry.command === 'cancel_chat').map((entry) => entry.args);
    const { view, documentId } = editor();
    const closed = openCandidatesForSelection(view, documentId, 0, 24, '');
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    candidatesStore.getState().cancelCandidates(closed);
    await vi.waitFor(() => expect(stops()).toEqual([{ documentId: closed }]));
    answers[0]!(VARIANTS);

    const answered = openCandidatesForSelection(view, documentId, 0, 24, '');
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1]!(VARIANTS);
    await vi.waitFor(() => expect(candidatesStore.getState().byId(answered)?.status).toBe('ready'));
    candidatesStore.getState().cancelCandidates(answered);
    await settle();
    expect(stops()).toEqual([{ documentId: closed }]);
  });

  it('refuses a choice after the user typed inside the passage while the fixes loaded', async () => {
    let answer: (value: unknown) => void = () => undefined;
    installFakeBackend({ remediate_fragment: () => new Promise((resolve) => (answer = resolve)) });
    const { view, documentId } = editor();
    const setId = openCandidatesForSelection(view, documentId, 0, 24, 'More formal');
    await settle();
    view.dispatch({ changes: { from: 4, insert: 'monthly ' } });
    answer(VARIANTS);
    await vi.waitFor(() => expect(candidatesStore.getState().byId(setId)?.status).toBe('ready'));
    expect(chooseCandidate(view, setId, 0)).toBe(false);
    expect(candidatesStore.getState().byId(setId)).toMatchObject({ status: 'error', errorMessage: DOCUMENT_CHANGED_TEXT, errorRetryable: false });
    expect(view.state.doc.toString()).toBe('The monthly rent is due monthly. Late fees are high.');
  });

  it('marks the document finished when the variants arrive after the user moved to another document', async () => {
    const answers: ((value: unknown) => void)[] = [];
    installFakeBackend({ remediate_fragment: () => new Promise((resolve) => answers.push(resolve)) });
    useBackgroundMarksStore.setState({ completed: {} });
    const finished = (documentId: string) => useBackgroundMarksStore.getState().completed[documentId] === true;
    const stays = editor();
    const leaves = editor();
    useCurrentDocumentStore.getState().setDocument('/w/stays.md', TEXT, true);
    const staysSet = openCandidatesForSelection(stays.view, stays.documentId, 0, 8, '');
    useCurrentDocumentStore.getState().setDocument('/w/leaves.md', TEXT, true);
    const leavesSet = openCandidatesForSelection(leaves.view, leaves.documentId, 0, 8, '');
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    useCurrentDocumentStore.getState().setDocument('/w/stays.md', TEXT, true);
    for (const answer of answers) answer(VARIANTS);
    await vi.waitFor(() => expect([staysSet, leavesSet].map((id) => candidatesStore.getState().byId(id)?.status)).toEqual(['ready', 'ready']));
    expect([finished(stays.documentId), finished(leaves.documentId)]).toEqual([false, true]);
    useCurrentDocumentStore.getState().setDocument(null, '', false);
  });

  it('shows failures and an empty answer as errors that Retry sends again', async () => {
    const answers: unknown[] = [[], new Error('Model did not return valid remediation suggestions'), VARIANTS];
    installFakeBackend({
      remediate_fragment: () => {
        const next = answers.shift();
        if (next instanceof Error) throw next;
        return next;
      },
    });
    const { view, documentId } = editor();
    const setId = openCandidatesForSelection(view, documentId, 0, 8, '');
    await vi.waitFor(() => expect(candidatesStore.getState().byId(setId)?.errorMessage).toBe('No suggestions were returned. Try again.'));
    retryCandidates(setId);
    await vi.waitFor(() => expect(candidatesStore.getState().byId(setId)?.errorMessage).toBe('Model did not return valid remediation suggestions'));
    retryCandidates(setId);
    await vi.waitFor(() => expect(candidatesStore.getState().byId(setId)?.status).toBe('ready'));
  });

  it('a playbook finding sends its preferred wording, and its model wording only when the playbook could be read', async () => {
    const fake = installFakeBackend({
      remediate_fragment: () => VARIANTS,
      playbook_position: (args) => {
        if ((args as { path: string }).path === '/moved.playbook.md') throw new Error('The playbook could not be read.');
        return { id: 'p1', model_wording: ' \u201cRent is payable quarterly in advance.\u201d ' };
      },
    });
    const position = { id: 'p1', title: 'Rent', verdict: 'deviation' as const, priority: 'high' as const };
    for (const playbookPath of ['/lease.playbook.md', '/moved.playbook.md']) {
      setFindingLookup(async () => ({ playbookPath, playbookHash: 'sha256:00', positionId: 'p1', preferred: ' Quarterly rent. ' }));
      const { view, documentId } = editor();
      markersStore.getState().addMarkers([assessment(documentId, `finding-${playbookPath}`, 'The rent is due monthly.', 'red', { position })], TEXT);
      const setId = openCandidatesForMarkers(view, documentId, [`finding-${playbookPath}`]);
      await vi.waitFor(() => expect(candidatesStore.getState().byId(setId)?.status).toBe('ready'));
    }
    const inputs = fake.calls.filter((entry) => entry.command === 'remediate_fragment').map((entry) => (entry.args as { input: Record<string, string> }).input);
    expect(inputs.map((input) => [input.preferred, input.model_wording])).toEqual([
      ['Quarterly rent.', 'Rent is payable quarterly in advance.'],
      ['Quarterly rent.', undefined],
    ]);
  });

  it('takes one pair of enclosing quotes off model wording, and prefers the instruction as the comment', () => {
    const cases: [string, string][] = [
      ['"Quoted"', 'Quoted'],
      ['\u201e Low-high \u201c', 'Low-high'],
      ['\u00abGuillemets\u00bb', 'Guillemets'],
      ['"Unbalanced\u201d', '"Unbalanced\u201d'],
      ['"', '"'],
      ['""Twice""', '"Twice"'],
    ];
    for (const [given, expected] of cases) expect(withoutEnclosingQuotes(given)).toBe(expected);
    expect(remediationInput('x', { comment: 'note', status: 'red', category: undefined }, '  shorter  ').comment).toBe('shorter');
  });
});
