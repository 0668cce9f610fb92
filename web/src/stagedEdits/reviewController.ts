// The review of a document's pending staged edits in the editor: the decorations follow the pending
// set, the review bar sits below the current change, the keys and DOM events accept or reject it, and
// every change of the text moves the pending edits. One controller per editor view.
//
// The store is read after each dispatch (a microtask later), never inside an editor update, so that
// remapping during an update can never dispatch into the running update.

import { Prec, type Extension } from '@codemirror/state';
import { documentIdOf } from '../editor/documentIdFacet';
import { EditorView, keymap, ViewPlugin, type PluginValue, type ViewUpdate } from '@codemirror/view';
import { toast } from 'sonner';
import { create } from 'zustand';
import { claimEscape } from '../editor/escapePrecedence';
import { hidePopup, showPopup } from '../popups/popupField';
import { applyEditsToView, clearStagedEdits, scrollToCentre, setStagedEdits } from './editorOperations';
import { isEditCurrent, stagedEditsStore } from './stagedEditsStore';
import type { EditSet, ResolvedEdit } from './types';

export const REVIEW_BAR_ID = 'staged-edits-bar';
export const ACCEPT_EVENT = 'staged-edit-accept-all';
export const REJECT_EVENT = 'staged-edit-reject-all';
export const NAVIGATE_EVENT = 'staged-edit-navigate';
export const STALE_EDIT_TITLE = 'This change was not applied';
export const STALE_EDIT_TEXT = 'The text it would replace changed after it was suggested. Reject it, or ask for the change again.';
const SCROLL_AFTER_SETTLE_MS = 80;

/** What the review bar draws: the document's pending set and the current change's place among its pending edits. */
export interface ReviewBarState {
  readonly view: EditorView | null;
  readonly setId: string | null;
  readonly pending: readonly ResolvedEdit[];
  readonly index: number;
}

export const useReviewBar = create<ReviewBarState>()(() => ({ view: null, setId: null, pending: [], index: 0 }));

const pendingOf = (editSet: EditSet | undefined) => editSet?.resolvedEdits.filter((edit) => edit.status === 'pending') ?? [];

class ReviewController implements PluginValue {
  private shownSignature = '';
  private shownSetId: string | null = null;
  private barSignature = '';
  private index = 0;
  private scheduled = false;
  private destroyed = false;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private readonly unsubscribe: () => void;
  private readonly listeners: [string, EventListener][];

  constructor(readonly view: EditorView) {
    this.unsubscribe = stagedEditsStore.subscribe(() => this.schedule());
    this.listeners = [
      [ACCEPT_EVENT, () => this.acceptCurrent()],
      [REJECT_EVENT, () => this.rejectCurrent()],
      [NAVIGATE_EVENT, (event) => this.navigateTo((event as CustomEvent<{ editId?: string }>).detail?.editId ?? '')],
    ];
    for (const [type, listener] of this.listeners) view.dom.addEventListener(type, listener);
    this.schedule();
  }

  update(update: ViewUpdate): void {
    const documentId = documentIdOf(this.view.state);
    if (update.docChanged && documentId) stagedEditsStore.getState().remapEdits(documentId, update.changes);
    if (update.docChanged || update.geometryChanged) this.schedule();
  }

  destroy(): void {
    this.destroyed = true;
    this.unsubscribe();
    for (const [type, listener] of this.listeners) this.view.dom.removeEventListener(type, listener);
    for (const timer of this.timers) clearTimeout(timer);
    if (useReviewBar.getState().view === this.view) useReviewBar.setState({ view: null, setId: null, pending: [], index: 0 });
  }

  /** The document's pending set, when it has pending edits. */
  pendingSet(): EditSet | undefined {
    const documentId = documentIdOf(this.view.state);
    if (!documentId) return undefined;
    const editSet = stagedEditsStore.getState().getPendingForDocument(documentId);
    return pendingOf(editSet).length > 0 ? editSet : undefined;
  }

  hasPending(): boolean {
    return this.pendingSet() !== undefined;
  }

  private schedule(): void {
    if (this.scheduled || this.destroyed) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      if (!this.destroyed) this.sync();
    });
  }

  private later(run: () => void): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.destroyed) run();
    }, SCROLL_AFTER_SETTLE_MS);
    this.timers.add(timer);
  }

  private sync(): void {
    const editSet = this.pendingSet();
    const pending = pendingOf(editSet);
    const signature = editSet === undefined ? '' : `${editSet.id}|${pending.length}|${pending.map((edit) => `${edit.from}-${edit.to}`).join(',')}`;
    if (signature !== this.shownSignature) {
      const fresh = editSet !== undefined && editSet.id !== this.shownSetId;
      if (fresh) this.index = 0;
      this.shownSignature = signature;
      if (editSet === undefined) clearStagedEdits(this.view);
      else setStagedEdits(this.view, editSet.resolvedEdits, fresh);
      this.shownSetId = editSet?.id ?? null;
    }
    this.index = Math.max(0, Math.min(this.index, pending.length - 1));
    const current = pending[this.index];
    const barSignature = editSet === undefined || current === undefined ? '' : `${editSet.id}|${current.id}|${current.to}`;
    if (barSignature !== this.barSignature) {
      this.barSignature = barSignature;
      if (current === undefined) hidePopup(this.view, REVIEW_BAR_ID);
      else {
        const editId = current.id;
        showPopup(this.view, {
          id: REVIEW_BAR_ID,
          kind: REVIEW_BAR_ID,
          pos: Math.min(current.to, this.view.state.doc.length),
          above: false,
          // Edit ids hold only letters, digits and underscores: no escaping needed in the selector.
          getAnchorRect: () => this.view.dom.querySelector(`.cm-staged-insert[data-edit-id="${editId}"]`)?.getBoundingClientRect() ?? null,
        });
      }
    }
    const bar = useReviewBar.getState();
    const setId = editSet?.id ?? null;
    if (bar.view !== this.view || bar.setId !== setId || bar.index !== this.index || !samePending(bar.pending, pending)) {
      useReviewBar.setState({ view: this.view, setId, pending, index: this.index });
    }
  }

  private current(): { editSet: EditSet; edit: ResolvedEdit } | null {
    const editSet = this.pendingSet();
    const pending = pendingOf(editSet);
    const edit = pending[Math.max(0, Math.min(this.index, pending.length - 1))];
    return editSet === undefined || edit === undefined ? null : { editSet, edit };
  }

  private scrollCurrentLater(): void {
    this.later(() => {
      const next = this.current();
      if (next !== null) scrollToCentre(this.view, next.edit.from);
    });
  }

  acceptCurrent(): void {
    const found = this.current();
    if (found === null) return;
    const text = this.view.state.doc.toString();
    if (!isEditCurrent(found.edit, text)) {
      toast.error(STALE_EDIT_TITLE, { description: STALE_EDIT_TEXT });
      return;
    }
    const accepted = stagedEditsStore.getState().acceptEdit(found.editSet.id, found.edit.id, text);
    if (accepted !== undefined) applyEditsToView(this.view, [accepted]);
    this.scrollCurrentLater();
  }

  acceptAll(): void {
    const editSet = this.pendingSet();
    if (editSet === undefined) return;
    const accepted = stagedEditsStore.getState().acceptAll(editSet.id, this.view.state.doc.toString());
    applyEditsToView(this.view, accepted);
    if (pendingOf(stagedEditsStore.getState().editSets.get(editSet.id)).length > 0) toast.error(STALE_EDIT_TITLE, { description: STALE_EDIT_TEXT });
  }

  rejectCurrent(): void {
    const found = this.current();
    if (found === null) return;
    stagedEditsStore.getState().rejectEdit(found.editSet.id, found.edit.id);
    this.scrollCurrentLater();
  }

  /** Moves the current change backwards or forwards around the pending edits. */
  step(by: -1 | 1): void {
    const pending = pendingOf(this.pendingSet());
    if (pending.length === 0) return;
    this.index = (this.index + by + pending.length) % pending.length;
    this.sync();
    const edit = pending[this.index];
    if (edit !== undefined) scrollToCentre(this.view, edit.from);
  }

  navigateTo(editId: string): void {
    const pending = pendingOf(this.pendingSet());
    const index = pending.findIndex((edit) => edit.id === editId);
    if (index < 0) return;
    this.index = index;
    this.sync();
    scrollToCentre(this.view, pending[index]!.from);
  }
}

const samePending = (a: readonly ResolvedEdit[], b: readonly ResolvedEdit[]) => a.length === b.length && a.every((edit, index) => edit === b[index]);

const reviewPlugin = ViewPlugin.fromClass(ReviewController);

/** The review controller of a view, when the view has one. */
export function reviewControllerOf(view: EditorView): ReviewController | null {
  return view.plugin(reviewPlugin);
}

/**
 * The review of staged edits for the editor of the document `editorDocumentId` names: decorations,
 * the bar, remapping, and the keys Mod-Enter (accept) and Escape (reject), which are active only while
 * a change is pending and give Escape to anything else that wants it first.
 */
export function stagedEditsReview(): Extension {
  const plugin = reviewPlugin;
  const send = (view: EditorView, type: string) => view.dom.dispatchEvent(new CustomEvent(type, { bubbles: true }));
  return [
    plugin,
    Prec.highest(
      keymap.of([
        {
          key: 'Mod-Enter',
          run: (view) => {
            if (view.plugin(plugin)?.hasPending() !== true) return false;
            send(view, ACCEPT_EVENT);
            return true;
          },
        },
        {
          key: 'Escape',
          run: (view) => {
            if (view.plugin(plugin)?.hasPending() !== true) return false;
            const owner = claimEscape(view, REVIEW_BAR_ID);
            if (owner === 'editor') return false;
            if (owner === 'review') send(view, REJECT_EVENT);
            return true;
          },
        },
      ]),
    ),
  ];
}
