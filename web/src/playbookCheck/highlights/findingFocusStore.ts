// Requests to bring one finding of a document into view, from the result card and the highlights
// overview, and the finding last opened in a finding card per document. Both take the next number
// of one sequence, so that a view can tell a request or an opening newer than its own.

import { create } from 'zustand';

export interface FindingFocusRequest {
  readonly documentId: string;
  readonly markerId: string;
  readonly seq: number;
}

export interface OpenedFinding {
  readonly markerId: string;
  readonly seq: number;
}

interface FindingFocusState {
  readonly request: FindingFocusRequest | null;
  readonly lastOpened: Readonly<Record<string, OpenedFinding>>;
}

let lastSeq = 0;

export const useFindingFocusStore = create<FindingFocusState>()(() => ({ request: null, lastOpened: {} }));

export function requestFindingFocus(documentId: string, markerId: string): void {
  lastSeq += 1;
  useFindingFocusStore.setState({ request: { documentId, markerId, seq: lastSeq } });
}

export function clearFindingFocus(): void {
  useFindingFocusStore.setState({ request: null });
}

/** Records that the finding card of `markerId` was opened in the document. */
export function markOpened(documentId: string, markerId: string): void {
  lastSeq += 1;
  const { lastOpened } = useFindingFocusStore.getState();
  useFindingFocusStore.setState({ lastOpened: { ...lastOpened, [documentId]: { markerId, seq: lastSeq } } });
}

/** The number the next request will be above: a view opened now is older than any later request. */
export const currentFocusSeq = (): number => lastSeq;
