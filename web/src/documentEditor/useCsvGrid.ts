// A CSV file is shown as a grid over the hidden editor's text: the grid reads the loaded text, or
// the last one changed outside the grid, and writes its cells into the editor's document, so that
// they save like any edit (the grid keeps the undo history itself).

import type { EditorView } from '@codemirror/view';
import { useMemo, useRef, useState, type MutableRefObject } from 'react';
import type { CsvViewHandle, CsvDocument } from '../csv/api';
import type { DocumentState, DocumentStateView } from '../saving/api';
import { csvDocumentTarget } from './csvDocumentTarget';

/** The text the grid is drawn from, with the revision of the document state it belongs to. */
export interface CsvSource {
  readonly revision: number;
  readonly text: string;
}

export interface CsvGrid {
  readonly csvViewRef: MutableRefObject<CsvViewHandle | null>;
  readonly text: string;
  /** The document the grid writes into. */
  readonly target: CsvDocument;
  /** Tells the grid of a text changed outside it. */
  readonly changedOutside: (source: CsvSource) => void;
}

export function useCsvGrid(documentView: DocumentStateView, documentState: DocumentState, viewRef: MutableRefObject<EditorView | null>): CsvGrid {
  const csvViewRef = useRef<CsvViewHandle | null>(null);
  const [source, setSource] = useState<CsvSource>(() => ({ revision: documentView.revision, text: documentView.content }));
  if (source.revision !== documentView.revision) setSource({ revision: documentView.revision, text: documentView.content });
  const target = useMemo(() => csvDocumentTarget(() => viewRef.current, () => documentState.getView().content), [documentState, viewRef]);
  return { csvViewRef, text: source.text, target, changedOutside: setSource };
}
