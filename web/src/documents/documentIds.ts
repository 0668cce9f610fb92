// The session document id of each tab: the id under which chat, markers, staged edits and runs of
// the tab are kept. A draft's id is its own path; a document file's is the id the back end gives it.
// A file without an id in its front matter gets one generated for the session ("ephemeral"), which
// is written into the file (committed) before anything durable refers to it.
//
// The page keeps a path-to-id cache, the set of ephemeral ids, and the listeners told when an id is
// committed. All of it lives for the page's life.

import { commitDocumentId, getDocumentId, peekOrGenerateDocumentId, rekeyChatMessages } from '../ipc/files';
import type { IndexedDocumentRow } from '../ipc/types';
import { canHaveFrontmatterId, isDocumentPath, isVirtualPath, supportsDocumentChrome } from '../files/fileKinds';
import { useDocumentsStore } from '../stores/documentsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useReadingPositionsStore } from '../stores/readingPositionsStore';
import { useTableLayoutsStore } from '../stores/tableLayoutsStore';
import { useCsvViewStore } from '../csv/api';
import { nullable, readAnswer, shaped } from '../ipc/answerReader';

export { canHaveFrontmatterId, isDocumentPath, supportsDocumentChrome };

export type CommitListener = (path: string, committedId: string) => void;
export type RekeyCallback = (fromId: string, toId: string) => void;

const idCache = new Map<string, string>();
const ephemeralIds = new Set<string>();
const commitListeners = new Set<CommitListener>();

/** The id of the indexed row with that path, else the cached id, else null. */
export function getDocumentIdFromPath(path: string, rows: readonly IndexedDocumentRow[] = useDocumentsStore.getState().documents): string | null {
  const row = rows.find((candidate) => candidate.filePath === path);
  if (row !== undefined && typeof row.id === 'string' && row.id !== '') return row.id;
  return idCache.get(path) ?? null;
}

export function primeDocumentIdCache(path: string, id: string): void {
  idCache.set(path, id);
}

/** The current document's text when the argument is its path or the id cached for it. */
export function editorContentForDocument(idOrPath: string): string | undefined {
  const current = useCurrentDocumentStore.getState();
  if (current.filePath === null) return undefined;
  if (current.filePath === idOrPath || idCache.get(current.filePath) === idOrPath) return current.content;
  return undefined;
}

/** The cached id, else the back end's (then cached). */
export async function resolveDocumentId(path: string): Promise<string> {
  const cached = idCache.get(path);
  if (cached !== undefined) return cached;
  const id = await getDocumentId(path);
  idCache.set(path, id);
  return id;
}

interface PeekAnswer {
  readonly id?: unknown;
  readonly ephemeral?: unknown;
}

/** The cached id, else one the back end reads from the file or generates for the session. */
export async function ensureSessionDocumentId(path: string): Promise<string> {
  const cached = idCache.get(path);
  if (cached !== undefined) return cached;
  const answer = readAnswer('peek_or_generate_document_id', await peekOrGenerateDocumentId(path), nullable(shaped<PeekAnswer>()));
  if (answer === null || typeof answer !== 'object' || typeof answer.id !== 'string' || answer.id === '') {
    throw new Error(`No document id for ${path}`);
  }
  idCache.set(path, answer.id);
  if (answer.ephemeral === true) ephemeralIds.add(answer.id);
  return answer.id;
}

export function isEphemeralDocumentId(id: string | null | undefined): boolean {
  return typeof id === 'string' && ephemeralIds.has(id);
}

interface CommitAnswer {
  readonly id?: unknown;
  readonly diskIdChanged?: unknown;
}

/**
 * Writes `candidate` into the file's front matter unless the file already carries an id, and answers
 * the id the file carries afterwards. When another writer gave the file an id first, everything keyed
 * by the candidate is re-keyed to that id (the chat history in the back end, and the caller's own
 * state through `onRekey`). Fails when the commit itself fails; nothing changes then.
 */
export async function commitSessionDocumentId(path: string, candidate: string, onRekey?: RekeyCallback): Promise<string> {
  if (!canHaveFrontmatterId(path)) return candidate;
  const answer = readAnswer('commit_document_id', await commitDocumentId(path, candidate), nullable(shaped<CommitAnswer>()));
  const diskId = answer !== null && typeof answer === 'object' && typeof answer.id === 'string' && answer.id !== '' ? answer.id : candidate;
  let result = candidate;
  try {
    if (answer?.diskIdChanged === true && diskId !== candidate) {
      console.warn(`[documentId] commit race for ${path}: candidate ${candidate} → disk ${diskId}, re-keying`);
      await rekeyChatMessages(candidate, diskId).catch((error: unknown) => console.warn('[documentId] chat rekey failed:', error));
      try {
        onRekey?.(candidate, diskId);
      } catch (error) {
        console.warn('[documentId] rekey callback threw:', error);
      }
      idCache.set(path, diskId);
      await useDocumentsStore
        .getState()
        .fetchDocuments()
        .catch((error: unknown) => console.warn('[documentId] docs refresh after commit race failed', error));
      result = diskId;
    }
  } finally {
    ephemeralIds.delete(candidate);
    for (const listener of [...commitListeners]) {
      try {
        listener(path, diskId);
      } catch (error) {
        console.warn('[documentId] commit listener threw:', error);
      }
    }
  }
  return result;
}

/** Adds a listener told (path, committed id) after each commit; the answer removes it. */
export function onSessionDocumentIdCommitted(listener: CommitListener): () => void {
  commitListeners.add(listener);
  return () => commitListeners.delete(listener);
}

export function updateDocumentIdCache(oldPath: string, newPath: string): void {
  const id = idCache.get(oldPath);
  if (id === undefined) return;
  idCache.delete(oldPath);
  idCache.set(newPath, id);
}

export function invalidateDocumentIdCache(path: string): void {
  const id = idCache.get(path);
  idCache.delete(path);
  if (id !== undefined) ephemeralIds.delete(id);
}

/** After a rename or move: the new path takes the old one's place everywhere the page keeps paths. */
export function syncPathChange(oldPath: string, newPath: string): void {
  if (oldPath === newPath) return;
  useOpenFilesStore.getState().replaceFile(oldPath, newPath);
  useTabSnapshotsStore.getState().replaceKey(oldPath, newPath);
  useReadingPositionsStore.getState().replaceKey(oldPath, newPath);
  useTableLayoutsStore.getState().replaceKey(oldPath, newPath);
  useCsvViewStore.getState().syncPathChange(oldPath, newPath);
  updateDocumentIdCache(oldPath, newPath);
  const documents = useDocumentsStore.getState();
  if (documents.selectedPath === oldPath) documents.selectDocument(newPath);
}

/** The session id a tab path has at once, without asking the back end: a draft's path or a known id. */
export function immediateSessionId(path: string | null): string | null {
  if (path === null) return null;
  if (isVirtualPath(path)) return path;
  if (!isDocumentPath(path)) return null;
  return getDocumentIdFromPath(path);
}

/** Forgets every cached id and listener (tests). */
export function resetDocumentIds(): void {
  idCache.clear();
  ephemeralIds.clear();
  commitListeners.clear();
}
