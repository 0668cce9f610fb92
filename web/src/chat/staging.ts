// Where a turn's proposed edits go: kept for later when the editor shows another document, applied at
// once to an empty document, otherwise staged for review. The staged-edits store does the work; the
// chat reaches it only through these functions.

export type Mutation =
  | { readonly type: 'replace'; readonly find: string; readonly replace: string }
  | { readonly type: 'insert'; readonly after: string; readonly content: string }
  | { readonly type: 'insert_before'; readonly before: string; readonly content: string }
  | { readonly type: 'delete'; readonly find: string }
  | { readonly type: 'append'; readonly content: string };

export interface ReviewedEdit {
  readonly type: string;
  readonly oldText: string;
  readonly newText: string;
}

export type ReviewCompleteHandler = (setId: string, accepted: readonly ReviewedEdit[], rejected: readonly ReviewedEdit[], source: 'agent' | 'ostrel' | null) => void;

export interface ChatStaging {
  deferMutations(documentId: string, mutations: readonly Mutation[]): void;
  /** Whether the edits should rather be applied at once (the text is empty). */
  shouldApplyAtOnce(documentId: string, text: string): boolean;
  /** Applies the edits to the editor's text without review. */
  applyAtOnce(documentId: string, mutations: readonly Mutation[], text: string): void;
  /** Stages the edits for review; answers the set id ("" when nothing would change). */
  stageEdits(documentId: string, mutations: readonly Mutation[], text: string): string;
  setOnReviewComplete(handler: ReviewCompleteHandler | null): void;
}

const unavailable = (what: string) => () => console.warn(`[Chat] staged edits are not available: ${what} skipped`);

let staging: ChatStaging = {
  deferMutations: unavailable('deferring edits'),
  shouldApplyAtOnce: () => false,
  applyAtOnce: unavailable('applying edits'),
  stageEdits: () => {
    unavailable('staging edits')();
    return '';
  },
  setOnReviewComplete: () => undefined,
};

export function setChatStaging(next: ChatStaging): void {
  staging = next;
}

export const chatStaging = (): ChatStaging => staging;
