// Requests to bring one finding of a document into view, from the result card and the highlights
// overview; each gets the next number, so that a view can tell a request newer than its own opening.

import { create } from 'zustand';

export interface FindingFocusRequest {
  readonly documentId: string;
  readonly markerId: string;
  readonly seq: number;
}

let lastSeq = 0;

export const useFindingFocusStore = create<{ request: FindingFocusRequest | null }>()(() => ({ request: null }));

export function requestFindingFocus(documentId: string, markerId: string): void {
  lastSeq += 1;
  useFindingFocusStore.setState({ request: { documentId, markerId, seq: lastSeq } });
}

/** The number the next request will be above: a view opened now is older than any later request. */
export const currentFocusSeq = (): number => lastSeq;
