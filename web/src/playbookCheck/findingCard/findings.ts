// A playbook marker's finding in its chat result, the card's open state, and what opens the card:
// the editor's click on a finding and the suggested fixes' look-up of the playbook rule.

import { toast } from 'sonner';
import { create } from 'zustand';
import { EditorView } from '@codemirror/view';
import { chat, type ChatEntry } from '../../chat/api';
import { markersStore, type Marker, setFindingCardOpener, setHighlight, widgetMarkerElement } from '../../markers/api';
import { setFindingLookup } from '../../suggestedFixes/api';
import { hidePopup, isPopupOpen, showPopup } from '../../popups/popupField';
import { elementAnchor } from '../../popups/elementAnchor';
import type { VerdictEvidence, VerdictPosition } from '../../ostrelResults/api';
import { currentFocusSeq, markOpened, useFindingFocusStore } from '../highlights/findingFocusStore';

export const FINDING_CARD_ID = 'finding-card';
export const DISMISSED_CLOSE_MS = 6000;
export const SCROLL_MARGIN_PX = 110;
export const SCROLL_REPEAT_MS = 300;

export interface Finding {
  readonly marker: Marker;
  readonly entry: ChatEntry;
  readonly position: VerdictPosition;
  /** The evidence the marker stands for; null for a missing clause. */
  readonly evidence: VerdictEvidence | null;
}

/** The finding a marker stands for, when its result message is in the chat. */
export function findingOf(marker: Marker | undefined): Finding | null {
  if (marker === undefined || marker.position === undefined || marker.source.type !== 'agent') return null;
  const entry = chat.getMessage(marker.documentId, marker.source.messageId);
  const result = entry?.playbookResult;
  if (entry === undefined || result === undefined) return null;
  const findingId = marker.id.slice(marker.source.messageId.length + 1);
  for (const position of result.positions) {
    if (position.findingId === findingId) return { marker, entry, position, evidence: null };
    const evidence = position.evidence.find((item) => item.id === findingId);
    if (evidence !== undefined) return { marker, entry, position, evidence };
  }
  return null;
}

/** The playbook markers of one result that hold a range, in the result's order of findings. */
export function findingsOfResult(documentId: string, messageId: string): Marker[] {
  const entry = chat.getMessage(documentId, messageId);
  const result = entry?.playbookResult;
  if (result === undefined) return [];
  const markers = markersStore.getState().markers;
  const ids = result.positions.flatMap((position) => [position.findingId, ...position.evidence.map((item) => item.id)]).map((id) => `${messageId}_${id}`);
  return ids.map((id) => markers.get(id)).filter((marker): marker is Marker => marker !== undefined && marker.resolvedRange !== undefined);
}

interface FindingCardState {
  readonly markerId: string | null;
  readonly openedSeq: number;
  readonly view: EditorView | null;
}

export const useFindingCardStore = create<FindingCardState>()(() => ({ markerId: null, openedSeq: 0, view: null }));

/**
 * Scrolls the marker's start to the top of the view, and once more a moment later (the editor may
 * still be measuring lines drawn by the first scroll) unless the user scrolled, clicked or typed.
 */
export function scrollMarkerToTop(view: EditorView, markerId: string): void {
  const scroll = () => {
    const range = markersStore.getState().markers.get(markerId)?.resolvedRange;
    if (range === undefined || !view.dom.isConnected) return;
    const pos = Math.min(range.from, view.state.doc.length);
    view.dispatch({ effects: EditorView.scrollIntoView(pos, { y: 'start', yMargin: SCROLL_MARGIN_PX }) });
  };
  scroll();
  let interrupted = false;
  const interrupt = () => {
    interrupted = true;
  };
  const events = ['wheel', 'touchmove', 'mousedown', 'keydown'] as const;
  for (const type of events) document.addEventListener(type, interrupt, true);
  setTimeout(() => {
    for (const type of events) document.removeEventListener(type, interrupt, true);
    if (!interrupted) scroll();
  }, SCROLL_REPEAT_MS);
}

/**
 * Opens the card of a finding below its marker, or below the element a widget draws for it; with
 * `scroll` (the tooltip, the stepper, the keys) the marker is brought to the top first.
 */
export function openCard(markerId: string, view: EditorView, options: { readonly scroll?: boolean } = {}): boolean {
  const marker = markersStore.getState().markers.get(markerId);
  const finding = findingOf(marker);
  const range = marker?.resolvedRange;
  if (marker === undefined || finding === null || range === undefined) return false;
  if (options.scroll === true) scrollMarkerToTop(view, markerId);
  markOpened(marker.documentId, markerId);
  useFindingCardStore.setState({ markerId, openedSeq: currentFocusSeq(), view });
  const anchor = elementAnchor(view, () => widgetMarkerElement(view, markerId));
  showPopup(view, { id: FINDING_CARD_ID, kind: FINDING_CARD_ID, pos: range.from, end: range.to, above: false, getAnchorRect: anchor });
  setHighlight(view, { markerId });
  return true;
}

export function closeCard(): void {
  const { view } = useFindingCardStore.getState();
  useFindingCardStore.setState({ markerId: null, view: null });
  if (view === null) return;
  hidePopup(view, FINDING_CARD_ID);
  setHighlight(view, null);
}

/** The card's state when its popup went away by another hand (another popup's Escape, the view closing). */
export function forgetHiddenCard(): void {
  const { view, markerId } = useFindingCardStore.getState();
  if (markerId === null || (view !== null && view.dom.isConnected && isPopupOpen(view.state, FINDING_CARD_ID))) return;
  useFindingCardStore.setState({ markerId: null, view: null });
  if (view !== null && view.dom.isConnected) setHighlight(view, null);
}

/** Registers the card with the editor's clicks and the playbook rule with the suggested fixes. */
export function installFindingCard(): () => void {
  setFindingCardOpener((markerId, view, origin) => openCard(markerId, view, { scroll: origin === 'tooltip' }));
  setFindingLookup(async (marker) => {
    const finding = findingOf(marker);
    const result = finding?.entry.playbookResult;
    if (finding === null || result === undefined) return null;
    return { playbookPath: result.playbook.path, playbookHash: result.playbook.hash, positionId: finding.position.id, preferred: finding.position.preferred };
  });
  // A newer focus request for the document closes an open card.
  const stopFocus = useFindingFocusStore.subscribe((state) => {
    const card = useFindingCardStore.getState();
    if (card.markerId === null || state.request === null || state.request.seq <= card.openedSeq) return;
    const marker = markersStore.getState().markers.get(card.markerId);
    if (marker === undefined || marker.documentId === state.request.documentId) closeCard();
  });
  return () => {
    setFindingCardOpener(null);
    setFindingLookup(null);
    stopFocus();
  };
}

export function reportGone(): void {
  toast.error('That highlight is no longer here.');
}
