// Asking the back end for alternative wordings of a passage, and choosing one. Opening keeps the
// passage's text; a request whose set was replaced or closed before its answer changes nothing; a
// choice is refused when the passage no longer holds that text, and otherwise replaces it at once
// (staged and accepted in one step, so that the review-complete notice saves the document) and
// removes the marker that prompted it.

import type { EditorView } from '@codemirror/view';
import { toast } from 'sonner';
import { currentAccessToken } from '../auth/api';
import { remediation, playbooks } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { stopWhenUnwanted } from '../ipc/stopWhenUnwanted';
import { markersStore, type Marker, severityRank } from '../markers/api';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { markCompletedIfBackground } from '../documents/api';
import { applyEditsToView, NAVIGATE_EVENT, stagedEditsStore } from '../stagedEdits/api';
import { candidatesStore, type CandidateVariant, type CandidatesStore } from './candidatesStore';
import { remediationInput, type PlaybookWording, type RemediationInput } from './remediationInput';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

export const MARKER_GONE_TEXT = 'That highlight is no longer here.';
export const NO_SUGGESTIONS_TEXT = 'No suggestions were returned. Try again.';
export const GENERATION_FAILED_TEXT = 'Could not generate suggestions.';
export const PLAYBOOK_RULE_FAILED_TEXT = 'Could not read the playbook rule. Close this and try Fix again.';
export const DOCUMENT_CHANGED_TEXT = 'The document changed — reopen the suggestion.';

/** Where a playbook marker's finding is found: the position and the playbook it was checked against. */
export interface FindingSource {
  readonly playbookPath: string;
  readonly playbookHash: string;
  readonly positionId: string;
  readonly preferred: string;
}

type FindingLookup = (marker: Marker) => Promise<FindingSource | null>;

let findingLookup: FindingLookup | null = null;

/** Registers how a playbook marker's finding is looked up in its chat result. */
export function setFindingLookup(lookup: FindingLookup | null): void {
  findingLookup = lookup;
}

/** The last input sent for each set, for a retry. */
const lastInputs = new Map<string, RemediationInput>();

/** The provider of the current mode and, in cloud mode, the signed-in user's token. */
function currentProvider(): { provider: 'Cloud' | 'Local'; token?: string } {
  if (useAiSettingsStore.getState().llmMode !== 'cloud') return { provider: 'Local' };
  const token = currentAccessToken();
  return token === null ? { provider: 'Cloud' } : { provider: 'Cloud', token };
}

function variantsOf(answer: unknown): CandidateVariant[] {
  const list = Array.isArray(answer) ? answer : answer !== null && typeof answer === 'object' && Array.isArray((answer as { variants?: unknown }).variants) ? (answer as { variants: unknown[] }).variants : [];
  return list
    .filter((entry): entry is { text: unknown; rationale?: unknown } => entry !== null && typeof entry === 'object' && typeof (entry as { text?: unknown }).text === 'string')
    .map((entry) => ({ text: entry.text as string, rationale: typeof entry.rationale === 'string' ? entry.rationale : '' }));
}

/** Asks for the variants; `filePath` is the file the editor showed when they were asked for. */
async function send(setId: string, input: RemediationInput, store: CandidatesStore, filePath = useCurrentDocumentStore.getState().filePath): Promise<void> {
  lastInputs.set(setId, input);
  const { provider, token } = currentProvider();
  // Closed, replaced or chosen from before the answer: the model stops writing it.
  const unwatch = stopWhenUnwanted(store, (state) => state.byId(setId) !== undefined, setId);
  try {
    const variants = variantsOf(await remediation.remediateFragment(provider, input, token, setId));
    unwatch();
    const entry = store.getState().byId(setId);
    if (entry === undefined) return;
    if (variants.length === 0) store.getState().setCandidateError(setId, NO_SUGGESTIONS_TEXT);
    else {
      store.getState().setCandidateVariants(setId, variants);
      markCompletedIfBackground(entry.documentId, filePath);
    }
  } catch (error) {
    unwatch();
    if (store.getState().byId(setId) === undefined) return;
    const text = errorText(error);
    store.getState().setCandidateError(setId, text === '' ? GENERATION_FAILED_TEXT : text);
  }
}

async function playbookWording(marker: Marker): Promise<PlaybookWording | null> {
  if (marker.position === undefined || findingLookup === null) return null;
  const finding = await findingLookup(marker);
  if (finding === null) return null;
  if (finding.preferred.trim() === '') return { preferred: finding.preferred };
  try {
    const position = readAnswer('playbook_position', await playbooks.position(finding.playbookPath, finding.positionId, finding.playbookHash), nullable(shaped<{ model_wording?: unknown }>()));
    const modelWording = typeof position?.model_wording === 'string' ? position.model_wording : undefined;
    return modelWording === undefined ? { preferred: finding.preferred } : { preferred: finding.preferred, modelWording };
  } catch {
    // A moved or changed playbook only leaves the model wording out.
    return { preferred: finding.preferred };
  }
}

/** The marker fixes are asked for among those clicked: ranged annotations or assessments with a status, the most severe first. */
export function markerToFix(markers: readonly Marker[]): Marker | undefined {
  const candidates = markers.filter((marker) => marker.resolvedRange !== undefined && (marker.semantics === 'annotation' || marker.status !== undefined));
  let best: Marker | undefined;
  for (const marker of candidates) if (best === undefined || severityRank(marker) < severityRank(best)) best = marker;
  return best;
}

export function openCandidatesForMarkers(view: EditorView, documentId: string, markerIds: readonly string[], instruction?: string, store: CandidatesStore = candidatesStore): string {
  const markers = markerIds.map((id) => markersStore.getState().markers.get(id)).filter((marker): marker is Marker => marker !== undefined);
  const marker = markerToFix(markers);
  const range = marker?.resolvedRange;
  if (marker === undefined || range === undefined || range.to > view.state.doc.length || range.from >= range.to) {
    if (instruction !== undefined) toast.error(MARKER_GONE_TEXT);
    return '';
  }
  const passage = view.state.sliceDoc(range.from, range.to);
  const setId = store.getState().openCandidates(documentId, { from: range.from, to: range.to, oldText: passage, markerId: marker.id });
  if (setId === '') return '';
  const filePath = useCurrentDocumentStore.getState().filePath;
  if (marker.position === undefined) {
    void send(setId, remediationInput(passage, marker, instruction), store, filePath);
    return setId;
  }
  playbookWording(marker)
    .then((wording) => {
      if (store.getState().byId(setId) === undefined) return;
      void send(setId, remediationInput(passage, marker, instruction, wording), store, filePath);
    })
    .catch((error: unknown) => {
      console.warn('[suggestedFixes] playbook rule not read:', error);
      store.getState().setCandidateError(setId, PLAYBOOK_RULE_FAILED_TEXT, false);
    });
  return setId;
}

export function openCandidatesForSelection(view: EditorView, documentId: string, from: number, to: number, instruction: string, store: CandidatesStore = candidatesStore): string {
  if (from < 0 || from >= to || to > view.state.doc.length) return '';
  // A passage under a pending staged edit is reviewed first: the review moves to that edit instead.
  const pending = stagedEditsStore.getState().getOverlappingPendingEdit(documentId, from, to);
  if (pending !== undefined) {
    view.dom.dispatchEvent(new CustomEvent(NAVIGATE_EVENT, { bubbles: true, detail: { editId: pending.id } }));
    return '';
  }
  const passage = view.state.sliceDoc(from, to);
  const setId = store.getState().openCandidates(documentId, { from, to, oldText: passage });
  if (setId !== '') void send(setId, remediationInput(passage, null, instruction), store);
  return setId;
}

/** Sends the last input of the set again; only the set's most recent request can be retried. */
export function retryCandidates(setId: string, store: CandidatesStore = candidatesStore): void {
  const input = lastInputs.get(setId);
  if (input === undefined || store.getState().byId(setId) === undefined) return;
  store.getState().setCandidateLoading(setId);
  void send(setId, input, store);
}

/** Replaces the passage by the chosen variant when the passage is unchanged; answers whether it did. */
export function chooseCandidate(view: EditorView, setId: string, index: number, store: CandidatesStore = candidatesStore): boolean {
  const entry = store.getState().byId(setId);
  if (entry === undefined || entry.status !== 'ready') return false;
  if (view.state.sliceDoc(entry.from, entry.to) !== entry.oldText || entry.to > view.state.doc.length) {
    store.getState().setCandidateError(setId, DOCUMENT_CHANGED_TEXT, false);
    return false;
  }
  const chosen = store.getState().selectCandidate(setId, index);
  if (chosen === undefined) return false;
  lastInputs.delete(setId);
  const staged = stagedEditsStore.getState().stageResolvedEdit(entry.documentId, chosen, 'ostrel');
  if (staged !== '') applyEditsToView(view, stagedEditsStore.getState().acceptAll(staged, view.state.doc.toString()));
  if (entry.markerId !== '') markersStore.getState().removeMarkers([entry.markerId]);
  return true;
}

export function cancelCandidates(setId: string, store: CandidatesStore = candidatesStore): void {
  lastInputs.delete(setId);
  store.getState().cancelCandidates(setId);
}
