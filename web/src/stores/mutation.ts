// A change of a document's text as a model proposes it. The active editor's handle applies them,
// and staged edits resolve them for review.

/** A change as the chat turn returns it; `type` selects the kind. */
export type Mutation =
  | { readonly type: 'replace'; readonly find: string; readonly replace: string }
  | { readonly type: 'insert'; readonly after: string; readonly content: string }
  | { readonly type: 'insert_before'; readonly before: string; readonly content: string }
  | { readonly type: 'delete'; readonly find: string }
  | { readonly type: 'append'; readonly content: string };
