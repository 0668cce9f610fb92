// What an Ostrel started on the editor's selection runs on: the selected text (or the whole text when
// the selection is blank), and for a document with a path what the recipe may know about it.

import { countWords, type ExecutionContext } from '../ostrels/api';
import { isVirtualPath, lastSegment } from '../files/fileKinds';

export interface SelectionRun {
  readonly context: ExecutionContext;
  /** The selected text, or null when the selection is blank (the run is then on the whole text). */
  readonly selectionText: string | null;
}

/** The title a recipe sees: the file name without ".md", or "Untitled". */
export function runTitle(filePath: string): string {
  const name = lastSegment(filePath);
  const title = name.toLowerCase().endsWith('.md') ? name.slice(0, -3) : name;
  return title === '' ? 'Untitled' : title;
}

export function selectionRun(docText: string, selected: string, filePath: string | null, documentId: string | null): SelectionRun {
  const blank = selected.trim() === '';
  return {
    context: {
      content: (blank ? docText : selected).trim(),
      ...(filePath !== null && filePath !== '' && !isVirtualPath(filePath)
        ? { document: { id: documentId !== null && documentId !== '' ? documentId : filePath, title: runTitle(filePath), word_count: countWords(docText), tags: [] } }
        : {}),
      variables: {},
    },
    selectionText: blank ? null : selected,
  };
}
