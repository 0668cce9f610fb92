// The staged edits of every document, in memory only: they last until the page is reloaded.
//
// A set is "pending" from staging until its last pending edit is accepted or rejected; then it is
// "accepted", "rejected" or "partial" and no longer shown. Pending edits move with every change of
// the text (`remapEdits`) so that each keeps covering the text it was staged for; settled edits keep
// their positions. When an accept or reject leaves a set with no pending edit, the registered
// review-complete handler hears of it once.
//
// Accepting only marks edits: the caller applies the returned edits to the text. Given the current
// text, the accepting operations leave an edit pending when its range no longer holds the text it
// was staged for, so that accepting never writes over what the user typed since.

import type { ChangeDesc } from '@codemirror/state';
import { createStore, useStore } from 'zustand';
import { registerSessionRekey } from '../stores/sessionRekey';
import { resolveMutations } from './resolveMutations';
import { editType, setStatusOf, type DeferredMutations, type EditSet, type EditSource, type EditStatus, type Mutation, type ResolvedEdit, type ReviewCompleteHandler, type TextChange } from './types';

export interface StagedEditsState {
  /** Every set by id, in order of creation. */
  readonly editSets: ReadonlyMap<string, EditSet>;
  /** At most one entry per document; a newer deferral replaces the older. */
  readonly deferredMutations: Readonly<Record<string, DeferredMutations>>;
  readonly onReviewComplete: ReviewCompleteHandler | null;
  /** Resolves `mutations` against `text` and stages a pending set; "" when nothing would change. */
  stageEdits(documentId: string, mutations: readonly Mutation[], text: string, source?: EditSource): string;
  /** Stages one change of the current text; "" for a change that is out of order, empty or changes nothing. */
  stageResolvedEdit(documentId: string, change: TextChange, source?: EditSource): string;
  /** Keeps mutations for a document whose editor is not showing. */
  deferMutations(documentId: string, mutations: readonly Mutation[], source?: EditSource): void;
  /** Stages the document's deferred mutations against `text`; "" when there were none or nothing would change. */
  resolveDeferredMutations(documentId: string, text: string): string;
  /**
   * Marks one pending edit accepted and answers it for the caller to apply; undefined when the set or
   * a pending edit of that id is missing, or (with `text`) when its range no longer holds `oldText`.
   */
  acceptEdit(setId: string, editId: string, text?: string): ResolvedEdit | undefined;
  rejectEdit(setId: string, editId: string): void;
  /** Marks every pending edit accepted (with `text`, only those still covering their `oldText`) and answers them. */
  acceptAll(setId: string, text?: string): ResolvedEdit[];
  /** Moves the pending edits of the document's pending sets through a change of its text. */
  remapEdits(documentId: string, changes: ChangeDesc): void;
  /** Whether staged mutations should rather be applied at once: the text is empty. */
  shouldAutoAccept(documentId: string, text: string | null | undefined): boolean;
  getPendingForDocument(documentId: string): EditSet | undefined;
  hasPendingEdits(documentId: string): boolean;
  getOverlappingPendingEdit(documentId: string, from: number, to: number): ResolvedEdit | undefined;
  rekeyDocument(oldId: string, newId: string): void;
  setOnReviewComplete(handler: ReviewCompleteHandler | null): void;
}

export interface StagedEditsStoreOptions {
  readonly now?: () => number;
  readonly random?: () => number;
}

const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';

/** Whether the edit's range in `text` still holds the text it was staged for. */
export function isEditCurrent(edit: Pick<ResolvedEdit, 'from' | 'to' | 'oldText'>, text: string): boolean {
  return edit.from >= 0 && edit.to <= text.length && edit.from <= edit.to && text.slice(edit.from, edit.to) === edit.oldText;
}

/** Whether a pending edit overlaps a range: an insertion when it lies strictly inside, any other when the two share text. */
export function editOverlaps(edit: Pick<ResolvedEdit, 'from' | 'to'>, from: number, to: number): boolean {
  if (edit.from === edit.to) return edit.from > from && edit.from < to;
  return edit.from < to && edit.to > from;
}

/** A pending edit moved through a change: a range keeps out text typed at its ends; an insertion stays before it. */
function mapEdit(edit: ResolvedEdit, changes: ChangeDesc): ResolvedEdit {
  if (edit.status !== 'pending') return edit;
  let from: number;
  let to: number;
  if (edit.from === edit.to) {
    from = to = changes.mapPos(edit.from, -1);
  } else {
    from = changes.mapPos(edit.from, 1);
    to = Math.max(from, changes.mapPos(edit.to, -1));
  }
  return from === edit.from && to === edit.to ? edit : { ...edit, from, to };
}

export function createStagedEditsStore(options: StagedEditsStoreOptions = {}) {
  const now = options.now ?? Date.now;
  const random = options.random ?? Math.random;
  return createStore<StagedEditsState>()((set, get) => {
    const newSetId = () => {
      for (;;) {
        let suffix = '';
        for (let index = 0; index < 5; index += 1) suffix += ID_ALPHABET[Math.floor(random() * ID_ALPHABET.length) % ID_ALPHABET.length];
        const id = `staged_${now()}_${suffix}`;
        // Two stagings in one millisecond must not share an id: the second would replace the first.
        if (!get().editSets.has(id)) return id;
      }
    };

    const create = (documentId: string, source: EditSource, mutations: readonly Mutation[], changes: readonly TextChange[]): string => {
      if (changes.length === 0) return '';
      const id = newSetId();
      const resolvedEdits = changes.map((change, index): ResolvedEdit => ({
        id: `${id}_edit_${index}`,
        type: editType(change.from, change.to, change.newText),
        from: change.from,
        to: change.to,
        oldText: change.oldText,
        newText: change.newText,
        status: 'pending',
      }));
      const editSets = new Map(get().editSets);
      editSets.set(id, { id, documentId, source, mutations: [...mutations], resolvedEdits, status: 'pending', createdAt: now() });
      set({ editSets });
      return id;
    };

    /** Settles the chosen pending edits of a set; tells the handler when none is left pending. */
    const settle = (setId: string, choose: (edit: ResolvedEdit) => EditStatus | null): ResolvedEdit[] => {
      const editSet = get().editSets.get(setId);
      if (editSet === undefined) return [];
      const settled: ResolvedEdit[] = [];
      const resolvedEdits = editSet.resolvedEdits.map((edit) => {
        if (edit.status !== 'pending') return edit;
        const status = choose(edit);
        if (status === null) return edit;
        const next = { ...edit, status };
        settled.push(next);
        return next;
      });
      if (settled.length === 0) return [];
      const status = setStatusOf(resolvedEdits);
      const editSets = new Map(get().editSets);
      editSets.set(setId, { ...editSet, resolvedEdits, status });
      set({ editSets });
      if (status !== 'pending') {
        const handler = get().onReviewComplete;
        if (handler !== null) {
          try {
            handler(
              setId,
              resolvedEdits.filter((edit) => edit.status === 'accepted'),
              resolvedEdits.filter((edit) => edit.status === 'rejected'),
            );
          } catch (error) {
            console.warn('[stagedEditsStore] review-complete handler failed:', error);
          }
        }
      }
      return settled;
    };

    const pendingSetOf = (documentId: string) => {
      for (const editSet of get().editSets.values()) if (editSet.documentId === documentId && editSet.status === 'pending') return editSet;
      return undefined;
    };

    return {
      editSets: new Map(),
      deferredMutations: {},
      onReviewComplete: null,
      stageEdits: (documentId, mutations, text, source = 'agent') => create(documentId, source, mutations, resolveMutations(text, mutations)),
      stageResolvedEdit: (documentId, change, source = 'ostrel') => {
        const { from, to, oldText, newText } = change;
        if (from < 0 || from > to || (from === to && newText === '') || newText === oldText) return '';
        return create(documentId, source, [], [{ from, to, oldText, newText }]);
      },
      deferMutations: (documentId, mutations, source = 'agent') => {
        if (mutations.length === 0) return;
        set({ deferredMutations: { ...get().deferredMutations, [documentId]: { documentId, mutations: [...mutations], source, createdAt: now() } } });
      },
      resolveDeferredMutations: (documentId, text) => {
        const entry = get().deferredMutations[documentId];
        if (entry === undefined) return '';
        const { [documentId]: _taken, ...rest } = get().deferredMutations;
        set({ deferredMutations: rest });
        return create(documentId, entry.source, entry.mutations, resolveMutations(text, entry.mutations));
      },
      acceptEdit: (setId, editId, text) => {
        let refused = false;
        const [edit] = settle(setId, (candidate) => {
          if (candidate.id !== editId) return null;
          if (text !== undefined && !isEditCurrent(candidate, text)) {
            refused = true;
            return null;
          }
          return 'accepted';
        });
        return refused ? undefined : edit;
      },
      rejectEdit: (setId, editId) => void settle(setId, (edit) => (edit.id === editId ? 'rejected' : null)),
      acceptAll: (setId, text) => settle(setId, (edit) => (text === undefined || isEditCurrent(edit, text) ? 'accepted' : null)),
      remapEdits: (documentId, changes) => {
        if (changes.empty) return;
        let editSets: Map<string, EditSet> | null = null;
        for (const editSet of get().editSets.values()) {
          if (editSet.documentId !== documentId || editSet.status !== 'pending') continue;
          const resolvedEdits = editSet.resolvedEdits.map((edit) => mapEdit(edit, changes));
          if (resolvedEdits.every((edit, index) => edit === editSet.resolvedEdits[index])) continue;
          editSets ??= new Map(get().editSets);
          editSets.set(editSet.id, { ...editSet, resolvedEdits });
        }
        if (editSets !== null) set({ editSets });
      },
      shouldAutoAccept: (_documentId, text) => text !== null && text !== undefined && text.trim() === '',
      getPendingForDocument: pendingSetOf,
      hasPendingEdits: (documentId) => pendingSetOf(documentId) !== undefined,
      getOverlappingPendingEdit: (documentId, from, to) =>
        pendingSetOf(documentId)?.resolvedEdits.find((edit) => edit.status === 'pending' && editOverlaps(edit, from, to)),
      rekeyDocument: (oldId, newId) => {
        if (oldId === newId || oldId === '' || newId === '') return;
        let editSets: Map<string, EditSet> | null = null;
        for (const editSet of get().editSets.values()) {
          if (editSet.documentId !== oldId) continue;
          editSets ??= new Map(get().editSets);
          editSets.set(editSet.id, { ...editSet, documentId: newId });
        }
        const deferred = get().deferredMutations;
        const moving = deferred[oldId];
        let deferredMutations = deferred;
        if (moving !== undefined) {
          const { [oldId]: _moved, ...rest } = deferred;
          deferredMutations = rest[newId] !== undefined ? rest : { ...rest, [newId]: { ...moving, documentId: newId } };
        }
        if (editSets !== null || deferredMutations !== deferred) set({ ...(editSets !== null ? { editSets } : {}), deferredMutations });
      },
      setOnReviewComplete: (handler) => set({ onReviewComplete: handler }),
    };
  });
}

export type StagedEditsStore = ReturnType<typeof createStagedEditsStore>;

export const stagedEditsStore = createStagedEditsStore();

export function useStagedEditsStore<T>(selector: (state: StagedEditsState) => T): T {
  return useStore(stagedEditsStore, selector);
}

// A draft saved as a file takes the file's id: its staged edits follow.
registerSessionRekey((fromId, toId) => stagedEditsStore.getState().rekeyDocument(fromId, toId));
