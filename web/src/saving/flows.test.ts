import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { setIpcClient } from '../ipc/client';
import { commitSessionDocumentId, ensureSessionDocumentId, onSessionDocumentIdCommitted, resetDocumentIds } from '../documents/documentIds';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { resetVirtualCounter, useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { INDEX_CALLS_IN_FLIGHT, useDocumentsStore } from '../stores/documentsStore';
import { closeTab } from '../documents/tabClose';
import { notSavedMessage, requestCloseTab, saveDirtyPathsForClose, saveDirtyTab } from './closeFlows';
import { DocumentState } from './documentState';
import { answerUnsavedChanges, unsavedName, unsavedVerb, useUnsavedChangesStore } from './unsavedChangesStore';
import { draftAutosave, DRAFT_CONTENT_DELAY_MS, DRAFT_META_DELAY_MS } from '../documents/draftAutosave';
import { hydrateDrafts } from './draftStartup';
import { resetSessionRestore, restoreLastSession, RESTORE_SKIPPED_TEXT } from './sessionRestore';
import { OPEN_IN_OTHER_TAB, saveAsCopy, saveDraftAsFile } from './saveFlows';
import { installFakeDisk } from './fakeDisk';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  resetDocumentIds();
  resetVirtualCounter();
  resetSessionRestore();
  useOpenFilesStore.setState({ openFiles: [], previewPath: null, recentOrder: [], recentlyClosed: [], lastActivePath: null });
  useTabSnapshotsStore.setState({ snapshots: {} });
  useVirtualDocumentsStore.setState({ entries: {} });
  useDocumentsStore.setState({ selectedPath: null, documents: [], isSyncing: false, pendingScrollTarget: null });
  useCurrentDocumentStore.getState().clear();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'debug').mockImplementation(() => undefined);
});

afterEach(() => {
  setIpcClient(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.warning).mockClear();
});

function dirtyTab(path: string, content: string | null, savedBody?: string) {
  useOpenFilesStore.getState().openFile(path);
  if (content === null) useTabSnapshotsStore.getState().setDirty(path, true);
  else useTabSnapshotsStore.getState().saveSnapshot(path, { content, scrollTop: 0, cursorPos: 0, isDirty: true, savedBody });
}

describe('closing with unsaved text', () => {
  it('saves every dirty file, an empty text too, skips drafts, and counts what could not be saved', async () => {
    const disk = installFakeDisk({ '/w/a.md': '---\nid: doc_1\n---\nold', '/w/b.md': 'old b', '/w/c.md': 'old c' });
    dirtyTab('/w/a.md', '');
    dirtyTab('/w/b.md', null);
    dirtyTab('/w/c.md', 'mine', 'old');
    dirtyTab('virtual://1-1', 'draft text');
    const failures = await saveDirtyPathsForClose(['/w/a.md', '/w/b.md', '/w/c.md', 'virtual://1-1']);
    expect(disk.files.get('/w/a.md')).toBe('---\nid: doc_1\n---\n\n');
    expect(disk.files.get('/w/b.md')).toBe('old b');
    expect(disk.files.get('/w/c.md')).toBe('old c');
    expect(failures).toBe(2);
    expect(notSavedMessage(1)).toBe('One file was not saved, so Ostrel stays open.');
    expect(notSavedMessage(2)).toBe('2 files were not saved, so Ostrel stays open.');
  });

  it('counts the text a tab was saved with from its snapshot as its base, so its next save writes without asking', async () => {
    const disk = installFakeDisk({ '/w/a.csv': 'a\n1\n' });
    dirtyTab('/w/a.csv', 'a\n2\n', 'a\n1\n');
    await saveDirtyTab('/w/a.csv');
    expect(disk.files.get('/w/a.csv')).toBe('a\n2\n');
    expect(useTabSnapshotsStore.getState().getSnapshot('/w/a.csv')).toMatchObject({ isDirty: false, savedBody: 'a\n2\n' });
    const state = new DocumentState();
    await state.load('/w/a.csv');
    expect(state.getView()).toMatchObject({ content: 'a\n2\n', isDirty: false });
    state.setContent('a\n3\n');
    await state.save();
    expect(disk.files.get('/w/a.csv')).toBe('a\n3\n');
  });

  it('names one file or a count in the dialog', () => {
    expect(unsavedName(['a.md'])).toBe('a.md');
    expect(unsavedName(['a.md', 'b.md', 'c.md'])).toBe('3 files');
    expect(unsavedVerb('3 files')).toBe('have');
    expect(unsavedVerb('a.md')).toBe('has');
  });

  it('keeps a tab open when its save fails, and closes it on Don’t Save', async () => {
    installFakeDisk({ '/outside/a.md': 'x' });
    dirtyTab('/outside/a.md', 'mine');
    const first = requestCloseTab('/outside/a.md');
    expect(useUnsavedChangesStore.getState()).toMatchObject({ open: true, name: 'a.md' });
    answerUnsavedChanges('save');
    expect(await first).toBe(false);
    expect(toast.error).toHaveBeenCalledWith('"a.md" was not saved, so it stays open.', expect.anything());
    expect(useOpenFilesStore.getState().openFiles).toEqual(['/outside/a.md']);
    const second = requestCloseTab('/outside/a.md');
    answerUnsavedChanges('discard');
    expect(await second).toBe(true);
    expect(useOpenFilesStore.getState().openFiles).toEqual([]);
  });

  it('keeps a closed draft’s text so that reopening restores it', async () => {
    installFakeDisk();
    const path = useVirtualDocumentsStore.getState().createVirtual();
    useOpenFilesStore.getState().openFile(path);
    useTabSnapshotsStore.getState().saveSnapshot(path, { content: 'typed', scrollTop: 0, cursorPos: 0, isDirty: false });
    closeTab(path);
    expect(useVirtualDocumentsStore.getState().getEntry(path)?.initialContent).toBe('typed');
    expect(useOpenFilesStore.getState().recentlyClosed).toEqual([path]);
  });
});

describe('draft autosave', () => {
  it('saves a typed draft 1,500 ms after the last change and deletes an empty untitled one', async () => {
    vi.useFakeTimers();
    const disk = installFakeDisk();
    const path = useVirtualDocumentsStore.getState().createVirtual();
    useOpenFilesStore.getState().openFile(path);
    const stop = draftAutosave.start();
    useCurrentDocumentStore.getState().setDocument(path, '', true);
    useCurrentDocumentStore.getState().setDocument(path, 'a', true);
    await vi.advanceTimersByTimeAsync(DRAFT_CONTENT_DELAY_MS - 10);
    expect(disk.count('draft_snapshot_upsert')).toBe(0);
    await vi.advanceTimersByTimeAsync(20);
    expect(disk.drafts.get(path)).toMatchObject({ content: 'a', title: 'Untitled', documentId: path, extension: '.md' });
    useCurrentDocumentStore.getState().setDocument(path, '  ', true);
    await vi.advanceTimersByTimeAsync(DRAFT_CONTENT_DELAY_MS + 10);
    expect(disk.drafts.has(path)).toBe(false);
    useVirtualDocumentsStore.getState().setTitle(path, 'Named');
    draftAutosave.notifyMetaChange(path);
    await vi.advanceTimersByTimeAsync(DRAFT_META_DELAY_MS + 10);
    expect(disk.drafts.get(path)).toMatchObject({ title: 'Named' });
    stop();
  });

  it('flushes the current draft at once and resolves once the back end has it', async () => {
    const disk = installFakeDisk();
    const path = useVirtualDocumentsStore.getState().createVirtual();
    useOpenFilesStore.getState().openFile(path);
    const stop = draftAutosave.start();
    useCurrentDocumentStore.getState().setDocument(path, 'last words', true);
    await draftAutosave.flush();
    expect(disk.drafts.get(path)).toMatchObject({ content: 'last words' });
    stop();
  });

  it('hydrates drafts as dirty tabs and drops draft tabs without snapshots', () => {
    useOpenFilesStore.getState().openFile('virtual://5-1');
    hydrateDrafts([{ virtualPath: 'virtual://5-2', title: 'Kept', content: 'x' }]);
    expect(useOpenFilesStore.getState().openFiles).toEqual(['virtual://5-2']);
    expect(useTabSnapshotsStore.getState().getDirtyPaths()).toEqual(['virtual://5-2']);
  });

  it('keeps a draft made on this page before the list of snapshots arrived', () => {
    const made = useVirtualDocumentsStore.getState().createVirtual();
    useOpenFilesStore.getState().openFile(made);
    hydrateDrafts([{ virtualPath: 'virtual://5-2', title: 'Kept', content: 'x' }]);
    expect(useOpenFilesStore.getState().openFiles).toEqual([made, 'virtual://5-2']);
  });
});

describe('session restore', () => {
  it('after an interrupted start opens nothing and says so', async () => {
    installFakeDisk({ '/w/a.md': 'x' }, { session_restore_was_interrupted: () => true });
    useOpenFilesStore.setState({ openFiles: ['/w/a.md'], lastActivePath: '/w/a.md' });
    expect(await restoreLastSession(10)).toBeNull();
    expect(toast.warning).toHaveBeenCalledWith(RESTORE_SKIPPED_TEXT, { id: 'session-restore-skipped' });
    expect(useDocumentsStore.getState().selectedPath).toBeNull();
  });

  it('reopens the last file between the restore marker’s begin and end', async () => {
    const disk = installFakeDisk({ '/w/a.md': 'x' }, {
      session_restore_was_interrupted: () => false,
      session_restore_begin: () => null,
      session_restore_end: () => null,
      file_exists: () => true,
    });
    useOpenFilesStore.setState({ openFiles: ['/w/a.md'], lastActivePath: '/w/a.md' });
    expect(await restoreLastSession(5)).toBe('/w/a.md');
    expect(useDocumentsStore.getState().selectedPath).toBe('/w/a.md');
    expect(disk.count('session_restore_begin')).toBe(1);
    expect(disk.count('session_restore_end')).toBe(0);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(disk.count('session_restore_end')).toBe(1);
  });

  it('counts a failed marker question as not interrupted and skips a missing file', async () => {
    installFakeDisk({}, { file_exists: () => false });
    useOpenFilesStore.setState({ openFiles: ['/w/gone.md'], lastActivePath: '/w/gone.md' });
    expect(await restoreLastSession(5)).toBeNull();
    expect(toast.warning).not.toHaveBeenCalled();
  });
});

describe('document ids', () => {
  it('re-keys to the id on disk when another writer committed first, and tells the listeners', async () => {
    const disk = installFakeDisk({ '/w/a.md': '---\nid: doc_ffffffffffff\n---\nx' }, { peek_or_generate_document_id: () => ({ id: 'doc_aaaaaaaaaaaa', ephemeral: true }) });
    const candidate = await ensureSessionDocumentId('/w/a.md');
    const rekeys: string[][] = [];
    const told: string[] = [];
    onSessionDocumentIdCommitted((path, id) => told.push(`${path}=${id}`));
    onSessionDocumentIdCommitted(() => {
      throw new Error('listener broke');
    });
    const id = await commitSessionDocumentId('/w/a.md', candidate, (from, to) => rekeys.push([from, to]));
    expect(id).toBe('doc_ffffffffffff');
    expect(rekeys).toEqual([['doc_aaaaaaaaaaaa', 'doc_ffffffffffff']]);
    expect(told).toEqual(['/w/a.md=doc_ffffffffffff']);
    expect(disk.calls.find((call) => call.command === 'rekey_chat_messages')?.args).toEqual({ fromId: 'doc_aaaaaaaaaaaa', toId: 'doc_ffffffffffff' });
  });
});

describe('Save As and saving a draft', () => {
  it('refuses a target open in another tab and gives a copy its own id', async () => {
    const disk = installFakeDisk({ '/w/a.md': '---\ntitle: A\nid: doc_111111111111\n---\nbody', '/w/b.md': 'b' }, { pick_save_path: () => '/w/b.md' });
    useOpenFilesStore.getState().openFile('/w/a.md');
    useOpenFilesStore.getState().openFile('/w/b.md');
    useCurrentDocumentStore.getState().setDocument('/w/a.md', 'edited body', true);
    expect(await saveAsCopy('/w/a.md')).toBeNull();
    expect(toast.error).toHaveBeenCalledWith(OPEN_IN_OTHER_TAB);
    disk.files.delete('/w/b.md');
    useOpenFilesStore.getState().closeFile('/w/b.md');
    expect(await saveAsCopy('/w/a.md')).toBe('/w/b.md');
    expect(disk.files.get('/w/b.md')).toBe('---\ntitle: b\n---\n\nedited body');
    expect(useDocumentsStore.getState().selectedPath).toBe('/w/b.md');
  });

  it('saves a draft as a file with its title from the file name and moves the tab', async () => {
    const disk = installFakeDisk({}, { pick_save_path: (args) => `/w/${String((args as { defaultName: string }).defaultName).replace('Untitled', 'Letter')}`, get_document_id: () => 'doc_222222222222' });
    const path = useVirtualDocumentsStore.getState().createVirtual();
    useOpenFilesStore.getState().openFile(path);
    useDocumentsStore.getState().selectDocument(path);
    useCurrentDocumentStore.getState().setDocument(path, 'Dear reader', true);
    disk.drafts.set(path, { virtualPath: path });
    const target = await saveDraftAsFile(path);
    expect(target).toBe('/w/Letter.md');
    const saved = disk.files.get('/w/Letter.md')!;
    expect(saved).toMatch(/^---\ntitle: Letter\nid: doc_[0-9a-f]{12}\n---\n\nDear reader$/);
    expect(useOpenFilesStore.getState().openFiles).toEqual(['/w/Letter.md']);
    expect(useVirtualDocumentsStore.getState().getEntry(path)).toBeUndefined();
    await flush();
    expect(disk.drafts.has(path)).toBe(false);
    expect(useDocumentsStore.getState().selectedPath).toBe('/w/Letter.md');
  });
});

describe('a draft saved for the first time', () => {
  it('takes its title from its first heading and keeps its document id', async () => {
    const disk = installFakeDisk({}, { pick_save_path: () => '/w/Untitled.md', get_document_id: () => 'doc_333333333333' });
    const path = useVirtualDocumentsStore.getState().createVirtual();
    useOpenFilesStore.getState().openFile(path);
    useDocumentsStore.getState().selectDocument(path);
    useCurrentDocumentStore.getState().setDocument(path, '```\n# not a heading\n```\n\n## Quarterly **plan**\n\nText', true);
    disk.drafts.set(path, { virtualPath: path });
    const draftId = /id: (\S+)/.exec(useVirtualDocumentsStore.getState().getEntry(path)!.frontmatter)![1];
    expect(await saveDraftAsFile(path)).toBe('/w/Untitled.md');
    expect(disk.files.get('/w/Untitled.md')).toBe(`---\ntitle: Quarterly plan\nid: ${draftId}\n---\n\n\`\`\`\n# not a heading\n\`\`\`\n\n## Quarterly **plan**\n\nText`);
    expect(draftId).toMatch(/^doc_[0-9a-f]{12}$/);
  });
});

describe('workspace synchronisation', () => {
  it('indexes new files only in indexing roots, minting their ids, and never runs twice at once', async () => {
    let release: (value: unknown) => void = () => undefined;
    const gate = new Promise((resolve) => (release = resolve));
    const disk = installFakeDisk({}, {
      sync_document_index: async () => {
        await gate;
        return { newFiles: ['/w/new.md', '/other/new.md'], changedFiles: ['/w/changed.md'], deletedFiles: ['/w/gone.md'] };
      },
      list_workspace_roots: () => [{ path: '/w', indexing: true }, { path: '/other', indexing: false }],
      remove_from_index: () => null,
      get_indexing_enabled: () => false,
    });
    const first = useDocumentsStore.getState().syncWithFilesystem();
    expect(await useDocumentsStore.getState().syncWithFilesystem()).toEqual({ newFiles: [], changedFiles: [], deletedFiles: [] });
    release(null);
    await first;
    const indexed = disk.calls.filter((call) => call.command === 'index_file').map((call) => call.args);
    expect(indexed).toEqual([
      { filePath: '/w/new.md', mintIfMissing: true },
      { filePath: '/w/changed.md', mintIfMissing: false },
    ]);
    expect(disk.count('remove_from_index')).toBe(1);
    expect(disk.count('notify_document_saved')).toBe(0);
    expect(useDocumentsStore.getState().isSyncing).toBe(false);
  });

  it('keeps a few index calls in flight, never more, and finishes every one before the list is read', async () => {
    const paths = Array.from({ length: 2 * INDEX_CALLS_IN_FLIGHT + 3 }, (_, n) => `/w/note-${n}.md`);
    let inFlight = 0;
    let most = 0;
    let done = 0;
    let doneWhenListed = -1;
    installFakeDisk({}, {
      sync_document_index: () => ({ newFiles: paths, changedFiles: [], deletedFiles: [] }),
      list_workspace_roots: () => [{ path: '/w', indexing: true }],
      index_file: async () => {
        inFlight += 1;
        most = Math.max(most, inFlight);
        await new Promise((resolve) => setTimeout(resolve, 1));
        inFlight -= 1;
        done += 1;
        return null;
      },
      list_indexed_documents: () => {
        doneWhenListed = done;
        return [];
      },
      get_indexing_enabled: () => false,
    });
    await useDocumentsStore.getState().syncWithFilesystem();
    expect(most).toBe(INDEX_CALLS_IN_FLIGHT);
    expect(doneWhenListed).toBe(paths.length);
    expect(useDocumentsStore.getState().syncWrites).toEqual(new Set(paths));
  });
});
