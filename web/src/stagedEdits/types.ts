// Staged AI edits: the mutations a model proposes, the changes of the text they resolve to, and the
// sets the user reviews. Nothing here enters the text before the user accepts it.

import type { Mutation } from '../stores/mutation';

export type { Mutation };

export type EditStatus = 'pending' | 'accepted' | 'rejected';

export type EditSetStatus = EditStatus | 'partial';

export type EditSource = 'agent' | 'ostrel';

/** A change of the text as the user reviews it. */
export interface ResolvedEdit {
  /** The set id, "_edit_" and the index in order of position. */
  readonly id: string;
  readonly type: 'insert' | 'delete' | 'replace';
  /** The range in the current text; kept in step with the text while pending. */
  readonly from: number;
  readonly to: number;
  /** The text of the range when staged. */
  readonly oldText: string;
  readonly newText: string;
  readonly status: EditStatus;
}

/** One staging: the edits of one chat turn, one chosen fix or one inserted wording. */
export interface EditSet {
  readonly id: string;
  readonly documentId: string;
  readonly source: EditSource;
  /** The mutations it came from; empty for a single resolved edit. */
  readonly mutations: readonly Mutation[];
  readonly resolvedEdits: readonly ResolvedEdit[];
  readonly status: EditSetStatus;
  readonly createdAt: number;
}

/** Mutations kept for a document whose editor is not showing. */
export interface DeferredMutations {
  readonly documentId: string;
  readonly mutations: readonly Mutation[];
  readonly source: EditSource;
  readonly createdAt: number;
}

/** A change of the starting text, before it is numbered into an edit. */
export interface TextChange {
  readonly from: number;
  readonly to: number;
  readonly oldText: string;
  readonly newText: string;
}

export type ReviewCompleteHandler = (setId: string, accepted: readonly ResolvedEdit[], rejected: readonly ResolvedEdit[]) => void;

/** The kind an edit of a range is shown as. */
export function editType(from: number, to: number, newText: string): ResolvedEdit['type'] {
  if (from === to) return 'insert';
  return newText === '' ? 'delete' : 'replace';
}

/** A set's status from its edits: one shared status, else pending while any is, else partial. */
export function setStatusOf(edits: readonly ResolvedEdit[]): EditSetStatus {
  if (edits.length === 0) return 'pending';
  const first = edits[0]!.status;
  if (edits.every((edit) => edit.status === first)) return first;
  return edits.some((edit) => edit.status === 'pending') ? 'pending' : 'partial';
}
