// Who Escape belongs to while a staged edit waits for review. Rejecting a change cannot be undone and
// is reported to the agent, so the review only takes Escape when nothing else wants it: an open search
// panel, revealed markup, an open editor popup, a panel that registered itself (the suggested fixes,
// the marker list) or a menu or dialog anywhere in the page comes first.

import { searchPanelOpen } from '@codemirror/search';
import type { EditorView } from '@codemirror/view';
import { revealedSpansField } from './live/revealedSpans';
import { hidePopup, openPopups } from '../popups/popupField';

/** Answers true when it used the Escape (closing its panel). */
export type EscapeTaker = (view: EditorView) => boolean;

const takers = new Set<EscapeTaker>();

export function registerEscapeTaker(taker: EscapeTaker): () => void {
  takers.add(taker);
  return () => takers.delete(taker);
}

const PAGE_OVERLAY_SELECTOR = '[role="menu"], [role="dialog"], [role="alertdialog"], [role="listbox"]';

export type EscapeOwner = 'editor' | 'taken' | 'review';

/**
 * Where an Escape pressed in the editor goes, other popups than `reviewPopupId` being closed here:
 * "editor" (let the editor's own keys have it: search panel, revealed markup; or a page overlay's
 * listener), "taken" (a popup or a registered panel was closed), or "review" (nothing else wanted it).
 */
export function claimEscape(view: EditorView, reviewPopupId: string): EscapeOwner {
  if (searchPanelOpen(view.state)) return 'editor';
  if ((view.state.field(revealedSpansField, false) ?? []).length > 0) return 'editor';
  const others = openPopups(view.state).filter((spec) => spec.id !== reviewPopupId);
  if (others.length > 0) {
    for (const spec of others) hidePopup(view, spec.id);
    return 'taken';
  }
  for (const taker of [...takers]) if (taker(view)) return 'taken';
  if (document.querySelector(PAGE_OVERLAY_SELECTOR) !== null) return 'editor';
  return 'review';
}
