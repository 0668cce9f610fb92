// The suggested fixes open for each document: at most one candidate set per document, from opening
// ("loading") to its variants ("ready") or a failure ("error"), until a variant is chosen or the set is
// cancelled. The set's range moves with the text; text typed at either end becomes part of it, so
// that a choice refuses a passage the user changed.

import type { ChangeDesc } from '@codemirror/state';
import { createStore, useStore } from 'zustand';
import { registerSessionRekey } from '../stores/sessionRekey';

export interface CandidateVariant {
  readonly text: string;
  readonly rationale: string;
}

export interface CandidateSet {
  readonly id: string;
  readonly documentId: string;
  /** The marker that prompted it, or "" for a selection. */
  readonly markerId: string;
  readonly from: number;
  readonly to: number;
  readonly oldText: string;
  readonly status: 'loading' | 'ready' | 'error';
  readonly variants: readonly CandidateVariant[];
  readonly errorMessage?: string;
  readonly errorRetryable?: boolean;
}

export interface ChosenVariant {
  readonly from: number;
  readonly to: number;
  readonly oldText: string;
  readonly newText: string;
}

export interface CandidatesState {
  /** The open set of each document, by document id. */
  readonly active: Readonly<Record<string, CandidateSet>>;
  openCandidates(documentId: string, passage: { from: number; to: number; oldText: string; markerId?: string }): string;
  setCandidateVariants(id: string, variants: readonly CandidateVariant[]): void;
  setCandidateError(id: string, message: string, retryable?: boolean): void;
  setCandidateLoading(id: string): void;
  /** The change a variant makes, closing the set; undefined for a missing set or variant or a blank text. */
  selectCandidate(id: string, index: number): ChosenVariant | undefined;
  cancelCandidates(id: string): void;
  remapCandidate(documentId: string, changes: ChangeDesc): void;
  rekeyDocument(oldId: string, newId: string): void;
  /** The open set with this id, if any. */
  byId(id: string): CandidateSet | undefined;
}

const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';

export function createCandidatesStore(now: () => number = Date.now, random: () => number = Math.random) {
  const newId = () => {
    let suffix = '';
    for (let index = 0; index < 5; index += 1) suffix += ID_ALPHABET[Math.floor(random() * ID_ALPHABET.length) % ID_ALPHABET.length];
    return `candidate_${now()}_${suffix}`;
  };

  return createStore<CandidatesState>()((set, get) => {
    const byId = (id: string) => Object.values(get().active).find((entry) => entry.id === id);
    const replace = (next: CandidateSet) => set({ active: { ...get().active, [next.documentId]: next } });
    const remove = (documentId: string) => {
      const { [documentId]: _removed, ...rest } = get().active;
      set({ active: rest });
    };
    const change = (id: string, patch: (entry: CandidateSet) => CandidateSet) => {
      const entry = byId(id);
      if (entry !== undefined) replace(patch(entry));
    };
    return {
      active: {},
      openCandidates: (documentId, passage) => {
        if (passage.from < 0 || passage.from >= passage.to) return '';
        const id = newId();
        replace({ id, documentId, markerId: passage.markerId ?? '', from: passage.from, to: passage.to, oldText: passage.oldText, status: 'loading', variants: [] });
        return id;
      },
      setCandidateVariants: (id, variants) => change(id, ({ errorMessage: _message, errorRetryable: _retryable, ...entry }) => ({ ...entry, status: 'ready', variants: [...variants] })),
      setCandidateError: (id, message, retryable = true) => change(id, (entry) => ({ ...entry, status: 'error', errorMessage: message, errorRetryable: retryable })),
      setCandidateLoading: (id) => change(id, ({ errorMessage: _message, errorRetryable: _retryable, ...entry }) => ({ ...entry, status: 'loading' })),
      selectCandidate: (id, index) => {
        const entry = byId(id);
        const variant = entry?.variants[index];
        if (entry === undefined || variant === undefined || variant.text.trim() === '') return undefined;
        remove(entry.documentId);
        return { from: entry.from, to: entry.to, oldText: entry.oldText, newText: variant.text };
      },
      cancelCandidates: (id) => {
        const entry = byId(id);
        if (entry !== undefined) remove(entry.documentId);
      },
      remapCandidate: (documentId, changes) => {
        const entry = get().active[documentId];
        if (entry === undefined || changes.empty) return;
        const from = changes.mapPos(entry.from, -1);
        const to = changes.mapPos(entry.to, 1);
        if (to <= from) remove(documentId);
        else if (from !== entry.from || to !== entry.to) replace({ ...entry, from, to });
      },
      rekeyDocument: (oldId, newId) => {
        const entry = get().active[oldId];
        if (entry === undefined || oldId === newId) return;
        const { [oldId]: _moved, ...rest } = get().active;
        set({ active: rest[newId] !== undefined ? rest : { ...rest, [newId]: { ...entry, documentId: newId } } });
      },
      byId,
    };
  });
}

export type CandidatesStore = ReturnType<typeof createCandidatesStore>;

export const candidatesStore = createCandidatesStore();

export function useCandidatesStore<T>(selector: (state: CandidatesState) => T): T {
  return useStore(candidatesStore, selector);
}

// A draft saved as a file takes the file's id: its open fixes follow.
registerSessionRekey((fromId, toId) => candidatesStore.getState().rekeyDocument(fromId, toId));
