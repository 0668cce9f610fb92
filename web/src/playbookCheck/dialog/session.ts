// From a Playbook Check run request to an open dialog, and from the dialog to the run: the wait for
// a file being opened, the check against the document the editor shows, the chain's variables, and
// the run itself through the page's Ostrel execution.

import { toast } from 'sonner';
import { create } from 'zustand';
import { ostrels as ostrelsApi } from '../../ipc/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { ensureSessionDocumentId, immediateSessionId } from '../../documents/api';
import { useDocumentsStore } from '../../stores/documentsStore';
import { useOpenFilesStore } from '../../stores/openFilesStore';
import { playbookCheckOstrel, useOstrelsUiStore, type OstrelItem, type VariableDefinition, buildExecutionContext, execute, postBlockerCard, usePlaybookRunRequestStore, type ExecutionEstimate, type PlaybookRunRequest, type DerivedFrom, invokeFailure, utf8Length } from '../../ostrels/api';
import { usePlaybookUiStore } from '../../markers/api';
import { optional, readAnswer, shaped } from '../../ipc/answerReader';

export const OPEN_AND_RUN = 'Open the document and run Playbook Check from there.';
export const OPEN_WAIT_MS = 10_000;

export interface DialogSession {
  readonly seq: number;
  readonly ostrelItem: OstrelItem;
  readonly documentId: string;
  readonly filePath: string;
  readonly content: string;
  readonly bytes: number;
  readonly wholeDocumentNote: boolean;
  readonly variables: Readonly<Record<string, VariableDefinition>>;
  readonly qualifiedLabels: Readonly<Record<string, string>>;
  readonly initialValues: Readonly<Record<string, unknown>>;
  readonly derivedFrom?: unknown;
  readonly selectedPath: string | null;
  readonly autoSelected: boolean;
}

export const usePlaybookDialogStore = create<{ session: DialogSession | null }>()(() => ({ session: null }));

export const closeDialog = (): void => usePlaybookDialogStore.setState({ session: null });

interface ActiveDocument {
  readonly documentId: string;
  readonly filePath: string;
  readonly content: string;
}

/** The document the editor shows, when it is the one the request is for. */
export function activeDocumentFor(request: Pick<PlaybookRunRequest, 'documentId' | 'filePath'>): ActiveDocument | null {
  const current = useCurrentDocumentStore.getState();
  const path = current.filePath;
  const documentId = immediateSessionId(path);
  if (path === null || documentId === null) return null;
  if (useDocumentsStore.getState().selectedPath !== path) return null;
  if (request.filePath !== null && request.filePath !== undefined && request.filePath !== path) return null;
  if (request.documentId !== null && request.documentId !== 'unknown' && request.documentId !== documentId) return null;
  const context = buildExecutionContext({ documentId, includeSelection: false })();
  if (context === null) return null;
  return { documentId, filePath: path, content: context.content };
}

/** Waits until the request's file is the active one, loaded and with an id; false when it gave up. */
export function waitForOpen(filePath: string | null, timeoutMs = OPEN_WAIT_MS): Promise<boolean> {
  return new Promise((resolve) => {
    let wasActive = false;
    let stop = () => undefined as void;
    const timer = setTimeout(() => {
      if (done) return;
      done = true;
      stop();
      toast.info(OPEN_AND_RUN);
      resolve(false);
    }, timeoutMs);
    const check = () => {
      const current = useCurrentDocumentStore.getState();
      if (current.filePath === filePath) {
        wasActive = true;
        if (!current.loaded || filePath === null) return;
        if (immediateSessionId(filePath) !== null) return finish(true);
        // The id may not be known to the page yet; the back end gives it.
        void ensureSessionDocumentId(filePath).then(
          () => finish(true),
          () => undefined,
        );
      } else if (current.filePath !== null && wasActive) {
        return finish(false);
      }
    };
    let done = false;
    const finish = (ok: boolean) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      stop();
      resolve(ok);
    };
    const unsubscribe = [useCurrentDocumentStore.subscribe(check), useDocumentsStore.subscribe(check)];
    stop = () => unsubscribe.forEach((off) => off());
    check();
  });
}

interface ChainAnswer {
  readonly modal_schema?: { readonly fields?: readonly { readonly name: string; readonly var_def: VariableDefinition; readonly qualified_name?: string }[] };
}

/** Takes a run request and opens the dialog for it; nothing opens when a check fails. */
export async function acceptRunRequest(request: PlaybookRunRequest): Promise<void> {
  if (request.awaitOpen === true && !(await waitForOpen(request.filePath))) return;
  const document = activeDocumentFor(request);
  if (document === null) {
    toast.info(OPEN_AND_RUN);
    return;
  }
  const wholeDocumentNote = request.awaitOpen !== true && (request.selectionText !== null || (request.content ?? '').trim() !== document.content.trim());
  let chain: ChainAnswer;
  try {
    chain = readAnswer('resolve_ostrel_chain', await ostrelsApi.resolveChain(request.ostrelItem.id), shaped<ChainAnswer>({ modal_schema: optional(shaped()) }));
  } catch (error) {
    toast.error(invokeFailure(request.ostrelItem, error));
    return;
  }
  const variables: Record<string, VariableDefinition> = {};
  const qualifiedLabels: Record<string, string> = {};
  for (const field of chain.modal_schema?.fields ?? []) {
    variables[field.name] = field.var_def;
    if (field.qualified_name !== undefined) qualifiedLabels[field.name] = field.qualified_name;
  }
  const remembered = request.playbookPath === undefined ? usePlaybookUiStore.getState().lastPlaybookFor(document.documentId) : null;
  usePlaybookDialogStore.setState({
    session: {
      seq: request.seq,
      ostrelItem: request.ostrelItem,
      documentId: document.documentId,
      filePath: document.filePath,
      content: document.content.trim(),
      bytes: utf8Length(document.content.trim()),
      wholeDocumentNote,
      variables,
      qualifiedLabels,
      initialValues: request.variables ?? {},
      ...(request.derivedFrom !== undefined ? { derivedFrom: request.derivedFrom } : {}),
      selectedPath: request.playbookPath ?? remembered,
      autoSelected: request.playbookPath === undefined && remembered !== null,
    },
  });
}

/** Starts the check with the chosen playbook; false (with the notice) when the document is no longer shown. */
export function runCheck(session: DialogSession, playbookPath: string, estimate: ExecutionEstimate, values: Readonly<Record<string, unknown>>): boolean {
  const document = activeDocumentFor({ documentId: session.documentId, filePath: session.filePath });
  closeDialog();
  if (document === null) {
    toast.info(OPEN_AND_RUN);
    return false;
  }
  const base = buildExecutionContext({ documentId: document.documentId, includeSelection: false })();
  if (base === null) {
    toast.info(OPEN_AND_RUN);
    return false;
  }
  usePlaybookUiStore.getState().rememberPlaybook(document.documentId, playbookPath);
  execute({
    ostrelItem: session.ostrelItem,
    context: { ...base, content: base.content.trim(), variables: values, playbook_path: playbookPath },
    documentId: document.documentId,
    filePath: document.filePath,
    selectionText: null,
    chainSteps: [],
    estimate,
    ...(session.derivedFrom !== undefined ? { derivedFrom: session.derivedFrom as DerivedFrom } : {}),
    onError: (error) => console.warn('[playbook] run failed:', error),
    onActionRequired: (error, retry) => postBlockerCard(document.documentId)(error, retry),
  });
  return true;
}

/** "Playbook Check…" on a file: the file is opened and the dialog waits for it. */
export function requestCheckOfFile(path: string): void {
  const recipe = playbookCheckOstrel();
  if (recipe === null) return;
  useOpenFilesStore.getState().openFile(path);
  useDocumentsStore.getState().selectDocument(path);
  usePlaybookRunRequestStore.getState().requestRun({ ostrelItem: recipe, documentId: immediateSessionId(path), content: null, filePath: path, selectionText: null, awaitOpen: true });
}
