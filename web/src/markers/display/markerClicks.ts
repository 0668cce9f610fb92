// What a click on a marker does, in this order: a pending staged edit under it becomes the review's
// current change; one playbook finding opens its finding card; several markers with a finding among
// them open the marker list; otherwise, once the AI is available, an annotation without a note asks
// for a rewrite instruction and anything else asks for suggested fixes.

import type { EditorView } from '@codemirror/view';
import { toast } from 'sonner';
import { create } from 'zustand';
import { documentIdOf } from '../../editor/documentIdFacet';
import { hidePopup, showPopup } from '../../popups/popupField';
import { NAVIGATE_EVENT, stagedEditsStore } from '../../stagedEdits/api';
import { ensureAiAvailable } from '../../statusBar/api';
import { markersStore } from '../markersStore';
import type { Marker } from '../types';
import type { MarkerClick } from './markerGutter';
import { setHighlight } from './markerFields';
import { openFixCandidates } from './markerFixes';

export const FINDING_NOT_IN_CHAT_TEXT = 'The Playbook Check result behind this finding is not in the chat yet.';
export const INSTRUCTION_POPUP_ID = 'instruction-input';
export const NOTE_POPUP_ID = 'note-editor';

/**
 * Where a finding card is opened from: a gutter dot or a marker list leaves the text where it is; a
 * tooltip may stand anywhere over the text, so the card first brings its passage to the top.
 */
export type FindingCardOrigin = 'click' | 'tooltip';

/** Opens a finding's card; answers false when its result message is not in the chat. */
export type FindingCardOpener = (markerId: string, view: EditorView, origin: FindingCardOrigin) => boolean;

let findingCardOpener: FindingCardOpener | null = null;

/** Registers the finding card (the Playbook Check results provide it). */
export function setFindingCardOpener(opener: FindingCardOpener | null): void {
  findingCardOpener = opener;
}

export function openFindingCard(markerId: string, view: EditorView, origin: FindingCardOrigin = 'click'): void {
  if (findingCardOpener === null || !findingCardOpener(markerId, view, origin)) toast.error(FINDING_NOT_IN_CHAT_TEXT);
}

export interface MarkerUiState {
  /** The marker list, at a screen point. */
  readonly list: { readonly view: EditorView; readonly markerIds: readonly string[]; readonly x: number; readonly y: number } | null;
  /** The annotation whose note is being edited. */
  readonly note: { readonly view: EditorView; readonly markerId: string } | null;
  /** The annotation a rewrite instruction is being written for. */
  readonly instruction: { readonly view: EditorView; readonly markerId: string } | null;
}

export const useMarkerUi = create<MarkerUiState>()(() => ({ list: null, note: null, instruction: null }));

const markersOf = (ids: readonly string[]) => ids.map((id) => markersStore.getState().markers.get(id)).filter((marker): marker is Marker => marker !== undefined);

/** A screen point just below a text position, when it is drawn. */
function pointBelow(view: EditorView, pos: number): { x: number; y: number } | null {
  const coords = view.coordsAtPos(Math.min(pos, view.state.doc.length));
  return coords === null ? null : { x: coords.left, y: coords.bottom + 4 };
}

export function openMarkerList(view: EditorView, markerIds: readonly string[], x?: number, y?: number): void {
  const ranged = markersOf(markerIds).filter((marker) => marker.resolvedRange !== undefined);
  if (ranged.length === 0) return;
  let point = x !== undefined && y !== undefined ? { x, y } : null;
  if (point === null) {
    const first = ranged[0]!;
    point = pointBelow(view, view.state.doc.lineAt(Math.min(first.resolvedRange!.from, view.state.doc.length)).from);
  }
  if (point === null) {
    const element = view.dom.querySelector(`[data-marker-id="${ranged[0]!.id}"]`)?.getBoundingClientRect();
    point = element === undefined ? { x: 0, y: 0 } : { x: element.left, y: element.bottom };
  }
  useMarkerUi.setState({ list: { view, markerIds: ranged.map((marker) => marker.id), x: point.x, y: point.y } });
}

export function openInstructionInput(view: EditorView, marker: Marker): void {
  const range = marker.resolvedRange;
  if (range === undefined) return;
  useMarkerUi.setState({ instruction: { view, markerId: marker.id } });
  showPopup(view, { id: INSTRUCTION_POPUP_ID, kind: INSTRUCTION_POPUP_ID, pos: range.from, end: range.to, above: false });
  setHighlight(view, { markerId: marker.id });
}

export function closeInstructionInput(view: EditorView): void {
  useMarkerUi.setState({ instruction: null });
  hidePopup(view, INSTRUCTION_POPUP_ID);
  setHighlight(view, null);
}

export function openNoteEditor(markerId: string, view: EditorView): void {
  const marker = markersStore.getState().markers.get(markerId);
  const range = marker?.resolvedRange;
  if (marker === undefined || range === undefined || marker.semantics !== 'annotation') return;
  useMarkerUi.setState({ note: { view, markerId } });
  showPopup(view, { id: NOTE_POPUP_ID, kind: NOTE_POPUP_ID, pos: range.from, end: range.to, above: true });
  setHighlight(view, { markerId });
}

export function closeNoteEditor(view: EditorView): void {
  useMarkerUi.setState({ note: null });
  hidePopup(view, NOTE_POPUP_ID);
  setHighlight(view, null);
}

export function handleMarkerClick(click: MarkerClick, view: EditorView): void {
  const documentId = documentIdOf(view.state);
  if (documentId === null) return;
  const markers = markersOf(click.markerIds);
  if (markers.length === 0) return;
  for (const marker of markers) {
    const range = marker.resolvedRange;
    if (range === undefined) continue;
    const edit = stagedEditsStore.getState().getOverlappingPendingEdit(documentId, range.from, range.to);
    if (edit !== undefined) {
      view.dom.dispatchEvent(new CustomEvent(NAVIGATE_EVENT, { bubbles: true, detail: { editId: edit.id } }));
      return;
    }
  }
  const findings = markers.filter((marker) => marker.position !== undefined && marker.resolvedRange !== undefined);
  if (markers.length === 1 && findings.length === 1) {
    openFindingCard(markers[0]!.id, view);
    return;
  }
  if (markers.length > 1 && findings.length > 0) {
    openMarkerList(view, markers.map((marker) => marker.id), click.x, click.y);
    return;
  }
  const first = markers[0]!;
  const point = pointBelow(view, first.resolvedRange?.from ?? 0) ?? { x: click.x ?? 0, y: click.y ?? 0 };
  if (!ensureAiAvailable({ point })) return;
  if (markers.length === 1 && first.semantics === 'annotation' && first.resolvedRange !== undefined && first.comment.trim() === '') {
    openInstructionInput(view, first);
    return;
  }
  openFixCandidates(view, documentId, click.markerIds);
}

export function handleClusterClick(click: Required<MarkerClick>, view: EditorView): void {
  openMarkerList(view, click.markerIds, click.x, click.y);
}

/** Closes the marker list, the note editor and the instruction input of a view that goes away. */
export function closeMarkerUiOf(view: EditorView): void {
  const state = useMarkerUi.getState();
  useMarkerUi.setState({
    list: state.list?.view === view ? null : state.list,
    note: state.note?.view === view ? null : state.note,
    instruction: state.instruction?.view === view ? null : state.instruction,
  });
}
