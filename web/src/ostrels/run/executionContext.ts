// The execution context of the open document: its selected text or its whole text, and what the
// recipe may know about the document (id, title, word count, tags).

import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { getDocumentIdFromPath } from '../../documents/api';
import { getActiveEditor } from '../../stores/activeEditor';
import { shownEditorFor } from '../../stagedEdits/api';
import { useDocumentsStore } from '../../stores/documentsStore';
import { getFileLabel } from '../../files/pathHelpers';
import type { ExecutionContext } from './runOstrel';

export interface ContextOptions {
  readonly includeSelection?: boolean;
  readonly requireDocument?: boolean;
  readonly documentId?: string | null;
}

export const countWords = (text: string): number => text.split(/\s+/).filter((word) => word !== '').length;

const stringList = (value: unknown): string[] | null =>
  Array.isArray(value) && value.every((item) => typeof item === 'string') ? (value as string[]) : null;

/** The selected text of the editor showing `documentId` (or the open editor), when it is not blank. */
export function editorSelection(documentId: string | null | undefined): string | null {
  const view = documentId !== null && documentId !== undefined ? shownEditorFor(documentId) : null;
  if (view === null) return null;
  const { from, to } = view.state.selection.main;
  const text = view.state.sliceDoc(from, to);
  return text.trim() === '' ? null : text;
}

/** A reader of the open document's context; null when there is no document (or no id when one is required). */
export function buildExecutionContext(options: ContextOptions = {}): () => ExecutionContext | null {
  const { includeSelection = true, requireDocument = false } = options;
  return () => {
    const current = useCurrentDocumentStore.getState();
    const path = current.filePath;
    const row = path === null ? undefined : useDocumentsStore.getState().documents.find((document) => document.filePath === path);
    const knownId = options.documentId ?? (path === null ? null : getDocumentIdFromPath(path));
    if (requireDocument && (knownId === null || knownId === undefined)) return null;
    const text = (path !== null ? getActiveEditor(path)?.getDocText() : undefined) ?? current.content;
    const selection = includeSelection ? editorSelection(knownId) : null;
    const tags = stringList(current.frontmatter.tags) ?? stringList(row?.tags) ?? [];
    return {
      content: (selection ?? text).trim(),
      document: {
        id: knownId ?? 'unknown',
        title: path === null ? 'Untitled' : getFileLabel(path) || 'Untitled',
        word_count: countWords(text),
        tags,
      },
      variables: {},
    };
  };
}
