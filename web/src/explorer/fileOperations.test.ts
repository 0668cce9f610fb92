// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { answerDialog, useDialogStore } from '../stores/dialogStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { deleteItem, moveItem } from './fileOperations';
import { refreshRootsNewestWins, useExplorerScan } from '../stores/explorerScan';

const A = '/w/alpha';
const B = '/w/beta';

/** Waits for the confirmation, checks it, and answers it. */
async function answerConfirm(answer: boolean) {
  for (let turn = 0; turn < 50 && useDialogStore.getState().pending === null; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
  const pending = useDialogStore.getState().pending;
  if (pending === null || pending.kind !== 'confirm') throw new Error('no confirmation was asked');
  answerDialog(pending.id, answer);
  return pending.options;
}

function textOf(node: unknown): string {
  if (node === null || node === undefined || typeof node === 'boolean') return '';
  if (typeof node === 'string' || typeof node === 'number') return String(node);
  if (Array.isArray(node)) return node.map(textOf).join('');
  return textOf((node as { props?: { children?: unknown } }).props?.children);
}

function backend(extra: Record<string, (args: unknown) => unknown> = {}) {
  return installFakeBackend({
    list_workspace_roots: () => [
      { path: A, indexing: true },
      { path: B, indexing: false },
    ],
    scan_files_for_root: () => [],
    scan_directories_for_root: () => [],
    get_indexing_enabled: () => true,
    list_indexed_documents: () => [{ id: 'doc_000000000001', filePath: `${B}/moved.md` }],
    discard_ephemeral_document: () => null,
    list_source_pairs: () => [],
    ...extra,
  });
}

beforeEach(async () => {
  useOpenFilesStore.setState({ openFiles: [], previewPath: null, recentOrder: [], recentlyClosed: [], lastActivePath: null });
  useTabSnapshotsStore.setState({ snapshots: {} });
  useDocumentsStore.setState({ documents: [], selectedPath: null });
  useDialogStore.setState({ pending: null });
});

afterEach(() => setIpcClient(null));

describe('deleting', () => {
  it('discards an unsaved document after asking, and touches no file', async () => {
    const fake = backend({ draft_snapshot_delete: () => null, draft_snapshot_mark_closed: () => null });
    const draft = useVirtualDocumentsStore.getState().createVirtual(A);
    useOpenFilesStore.getState().openFile(draft);
    useDocumentsStore.getState().selectDocument(draft);
    const done = deleteItem({ path: draft, name: 'Untitled', type: 'file' });
    const asked = await answerConfirm(true);
    await done;
    expect(asked).toMatchObject({ title: 'Discard "Untitled"?', message: 'This draft was never saved. Its text will be gone.', confirmLabel: 'Discard', destructive: true });
    expect(fake.calls.map((call) => call.command)).toContain('draft_snapshot_delete');
    expect(fake.calls.map((call) => call.command)).not.toContain('move_to_trash');
    expect(useOpenFilesStore.getState().openFiles).toEqual([]);
    expect(useVirtualDocumentsStore.getState().getEntry(draft)).toBeUndefined();
  });

  it('says that unsaved edits of the open tab will be lost, and closes the tab after the trash took the file', async () => {
    const fake = backend({ move_to_trash: () => null });
    const file = `${A}/notes.md`;
    useOpenFilesStore.getState().openFile(file);
    useDocumentsStore.getState().selectDocument(file);
    useTabSnapshotsStore.getState().setDirty(file, true);
    const done = deleteItem({ path: file, name: 'notes.md', type: 'file' });
    const asked = await answerConfirm(true);
    await done;
    expect(asked.title).toBe('Delete "notes.md"?');
    expect(asked.message).toBe('Move to trash? Its unsaved changes will be lost.');
    expect(fake.calls.find((call) => call.command === 'move_to_trash')?.args).toEqual({ path: file });
    expect(useOpenFilesStore.getState().openFiles).toEqual([]);
    expect(useDocumentsStore.getState().selectedPath).toBeNull();
  });

  it('keeps everything when the user cancels', async () => {
    const fake = backend({ move_to_trash: () => null });
    const done = deleteItem({ path: `${A}/docs`, name: 'docs', type: 'folder' });
    const asked = await answerConfirm(false);
    await done;
    expect(asked).toMatchObject({ title: 'Delete folder "docs"?', message: 'This will delete all files inside.' });
    expect(fake.calls.map((call) => call.command)).not.toContain('move_to_trash');
  });
});

describe('moving', () => {
  it('asks before a move between roots, moves under the same name, and clears the index the target root does not keep', async () => {
    const fake = backend({ move_file: () => null, clear_document_index: () => null });
    await useExplorerScan.getState().rescan();
    const source = `${A}/sub/moved.md`;
    useOpenFilesStore.getState().openFile(source);
    const done = moveItem({ path: source, type: 'file' }, B);
    const asked = await answerConfirm(true);
    expect(await done).toBe(true);
    expect(asked.title).toBe('Move Between Roots');
    expect(textOf(asked.message)).toBe('Move moved.md from alpha to beta? This file will no longer be indexed for semantic search.');
    expect(fake.calls.find((call) => call.command === 'move_file')?.args).toEqual({ from: source, to: `${B}/moved.md` });
    expect(fake.calls.find((call) => call.command === 'clear_document_index')?.args).toEqual({ documentId: 'doc_000000000001' });
    expect(useOpenFilesStore.getState().openFiles).toEqual([`${B}/moved.md`]);
  });

  it('refuses a folder dropped into its own subtree without asking the back end', async () => {
    const fake = backend({ move_folder: () => null });
    expect(await moveItem({ path: `${A}/docs`, type: 'folder' }, `${A}/docs/inner`)).toBe(false);
    expect(fake.calls.map((call) => call.command)).not.toContain('move_folder');
  });
});

describe('refreshing the roots', () => {
  it('keeps the answer of the newest refresh when an older one arrives later', async () => {
    const answers: ((roots: unknown) => void)[] = [];
    installFakeBackend({ list_workspace_roots: () => new Promise((resolve) => answers.push(resolve)) });
    const older = refreshRootsNewestWins();
    const newer = refreshRootsNewestWins();
    for (let turn = 0; turn < 50 && answers.length < 2; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
    answers[1]!([{ path: '/new', indexing: false }]);
    await newer;
    answers[0]!([{ path: '/old', indexing: false }]);
    await older;
    expect(useWorkspaceRootsStore.getState().roots.map((root) => root.path)).toEqual(['/new']);
  });
});
