// The session id of the document an editor shows, for the extensions that key state by document. It
// is read when needed, since the id may arrive after the text.

import { Facet } from '@codemirror/state';
import type { EditorState } from '@codemirror/state';

export type DocumentIdGetter = () => string | null | undefined;

export const editorDocumentId = Facet.define<DocumentIdGetter, DocumentIdGetter>({
  combine: (values) => values[values.length - 1] ?? (() => null),
});

/** The shown document's id, or null. */
export function documentIdOf(state: EditorState): string | null {
  const id = state.facet(editorDocumentId)();
  return id === undefined || id === null || id === '' ? null : id;
}
