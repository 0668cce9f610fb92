// The playbook exceptions of each document, as the back end last answered them for its file. Every
// request takes the next number of the document's counter and its answer is kept only when no newer
// request was made meanwhile, so a slow answer never overwrites a newer state. The properties panel
// shows the same state for a document it has open.

import { toast } from 'sonner';
import { create } from 'zustand';
import { playbooks } from '../../ipc/api';
import { commitSessionDocumentId, immediateSessionId, isEphemeralDocumentId } from '../../documents/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { isVirtualPath } from '../../files/fileKinds';
import type { ExceptionsState, PlaybookException } from './verdicts';
import { aBoolean, aString, listOf, readAnswer, shaped } from '../../ipc/answerReader';
export type { ExceptionsState, PlaybookException };

export const SAVE_TO_DECIDE = 'Save the document to keep decisions.';
export const IDENTITY_CHANGED = 'Document identity changed. Please try again.';
export const DECISION_NOT_SAVED = 'The decision could not be saved.';

export interface DocumentExceptions {
  readonly path: string;
  readonly state: ExceptionsState;
}

interface ExceptionsStoreState {
  readonly byDocument: Readonly<Record<string, DocumentExceptions>>;
  store(documentId: string, path: string, state: ExceptionsState): void;
}

export const useExceptionsStore = create<ExceptionsStoreState>()((set, get) => ({
  byDocument: {},
  store: (documentId, path, state) => set({ byDocument: { ...get().byDocument, [documentId]: { path, state } } }),
}));

const counters = new Map<string, number>();

/** Runs one request for the document and stores its answer when it is still the newest one. */
async function request(documentId: string, path: string, call: () => Promise<unknown>): Promise<ExceptionsState> {
  const number = (counters.get(documentId) ?? 0) + 1;
  counters.set(documentId, number);
  const state = readAnswer('playbook exceptions', await call(), shaped<ExceptionsState>({ trusted: aBoolean, hash: aString, exceptions: listOf(shaped<PlaybookException>()) }));
  if (counters.get(documentId) === number) useExceptionsStore.getState().store(documentId, path, state);
  return state;
}

/** The file the editor shows for the document when it is a saved file; null otherwise. */
export function savedPathFor(documentId: string): string | null {
  const path = useCurrentDocumentStore.getState().filePath;
  if (path === null || isVirtualPath(path)) return null;
  return path === documentId || immediateSessionId(path) === documentId ? path : null;
}

export function exceptionsFor(documentId: string): ExceptionsState | null {
  return useExceptionsStore.getState().byDocument[documentId]?.state ?? null;
}

export function useDocumentExceptions(documentId: string | null): ExceptionsState | null {
  return useExceptionsStore((state) => (documentId === null ? null : state.byDocument[documentId]?.state ?? null));
}

function announce(path: string): void {
  window.dispatchEvent(new CustomEvent('ostrel:frontmatter-changed', { detail: { path } }));
}

function failureText(error: unknown): string {
  if (typeof error === 'string' && error !== '') return error;
  if (error instanceof Error && error.message !== '') return error.message;
  return DECISION_NOT_SAVED;
}

/** Reads the document's exceptions from its file; failures are silent. */
export async function readExceptions(documentId: string, path: string | null = savedPathFor(documentId)): Promise<void> {
  if (path === null) return;
  await request(documentId, path, () => playbooks.exceptions.read(path)).catch(() => undefined);
}

/** After a document's details changed elsewhere: every document kept for that file is read again. */
export async function refreshExceptionsForPath(path: string): Promise<void> {
  const owners = Object.entries(useExceptionsStore.getState().byDocument).filter(([, entry]) => entry.path === path);
  await Promise.all(owners.map(([documentId]) => readExceptions(documentId, path)));
}

export interface AcceptRequest {
  readonly playbookFile: string;
  readonly positionId: string;
  readonly acceptedText: string | null;
  readonly note?: string | null;
}

/** Records "accepted for this contract" in the document's front matter; false when nothing was written. */
export async function acceptForContract(documentId: string, accept: AcceptRequest): Promise<boolean> {
  const path = savedPathFor(documentId);
  if (path === null) {
    toast.info(SAVE_TO_DECIDE);
    return false;
  }
  try {
    if (isEphemeralDocumentId(documentId) && (await commitSessionDocumentId(path, documentId)) !== documentId) {
      toast.warning(IDENTITY_CHANGED);
      return false;
    }
    const note = accept.note?.trim() ?? '';
    await request(documentId, path, () =>
      playbooks.exceptions.add(path, { playbook: accept.playbookFile, position: accept.positionId, accepted_text: accept.acceptedText, note: note === '' ? null : note }),
    );
    announce(path);
    return true;
  } catch (error) {
    toast.error(failureText(error));
    return false;
  }
}

/** Removes one exception from the document's front matter; false when it failed. */
export async function undoException(documentId: string, exception: PlaybookException): Promise<boolean> {
  const path = savedPathFor(documentId) ?? useExceptionsStore.getState().byDocument[documentId]?.path ?? null;
  if (path === null) {
    toast.info(SAVE_TO_DECIDE);
    return false;
  }
  try {
    await request(documentId, path, () =>
      playbooks.exceptions.remove(path, { document: exception.document, playbook: exception.playbook, position: exception.position, accepted_text: exception.accepted_text ?? null }),
    );
    announce(path);
    return true;
  } catch (error) {
    toast.error(failureText(error));
    return false;
  }
}

/** Forgets every stored state and counter (tests). */
export function resetExceptionsStore(): void {
  counters.clear();
  useExceptionsStore.setState({ byDocument: {} });
}

/** The state kept for some document of that file, for views that know only the path. */
export function useExceptionsForPath(path: string): ExceptionsState | null {
  return useExceptionsStore((state) => Object.values(state.byDocument).find((entry) => entry.path === path)?.state ?? null);
}
