import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { setIpcClient } from '../ipc/client';
import { resetDocumentIds } from '../documents/documentIds';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { DocumentState, FileChangedError, SAVE_REFUSED_TOAST_ID } from './documentState';
import { installFakeDisk } from './fakeDisk';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const PATH = '/w/notes.md';

async function loaded(path = PATH) {
  useOpenFilesStore.getState().openFile(path);
  const state = new DocumentState();
  const detach = state.attach();
  await state.load(path);
  return { state, detach };
}

beforeEach(() => {
  resetDocumentIds();
  useOpenFilesStore.setState({ openFiles: [], previewPath: null, recentOrder: [], recentlyClosed: [], lastActivePath: null });
  useTabSnapshotsStore.setState({ snapshots: {} });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  setIpcClient(null);
  vi.restoreAllMocks();
  vi.mocked(toast.error).mockClear();
});

describe('loading and saving a file', () => {
  it('shows the body, keeps the front matter apart, and writes both back', async () => {
    const disk = installFakeDisk({ [PATH]: '---\nid: doc_000000000001\ntitle: Notes\n---\nold body' });
    const { state } = await loaded();
    expect(state.getView()).toMatchObject({ content: 'old body', isDirty: false, loaded: true });
    state.setContent('new body');
    expect(useTabSnapshotsStore.getState().getSnapshot(PATH)?.isDirty).toBe(true);
    await state.save();
    expect(disk.files.get(PATH)).toBe('---\nid: doc_000000000001\ntitle: Notes\n---\n\nnew body');
    expect(state.getView().isDirty).toBe(false);
    expect(useTabSnapshotsStore.getState().getSnapshot(PATH)).toBeUndefined();
  });

  it('reads an editor\'s held text only when wanted, with the dirty state and the save of its text', async () => {
    const table = '/w/table.csv';
    const disk = installFakeDisk({ [table]: 'a,b\n1,2\n' });
    const { state } = await loaded(table);
    let reads = 0;
    const held = (text: string) => ({ length: text.length, toString: () => ((reads += 1), text) });
    // Another length is dirty without reading the text.
    state.setContent(held('a,b\n1,2x\n'));
    expect(state.getView()).toMatchObject({ isDirty: true });
    expect(reads).toBe(0);
    // The same length is compared with the saved body: typed back to the saved text is clean.
    state.setContent(held('a,b\n1,2\n'));
    expect(state.getView().isDirty).toBe(false);
    const edited = held('a,b\n1,3\n');
    state.setContent(edited);
    const view = state.getView();
    expect(view).toMatchObject({ isDirty: true, contentSource: edited });
    state.setContent(held('a,b\n1,34\n'));
    // A view keeps its own text.
    expect(view.content).toBe('a,b\n1,3\n');
    expect(state.getView().content).toBe('a,b\n1,34\n');
    await state.save();
    expect(disk.files.get(table)).toBe('a,b\n1,34\n');
    expect(state.getView().isDirty).toBe(false);
  });

  it('saves a dirty text that is empty', async () => {
    const disk = installFakeDisk({ [PATH]: '---\nid: doc_000000000001\n---\nsomething' });
    const { state } = await loaded();
    state.setContent('');
    await state.save();
    expect(disk.files.get(PATH)).toBe('---\nid: doc_000000000001\n---\n\n');
  });

  it('writes an ephemeral id into the file first and does not commit again on the next save', async () => {
    const disk = installFakeDisk({ [PATH]: 'body' });
    const { state } = await loaded();
    state.setContent('body 2');
    await state.save();
    expect(disk.files.get(PATH)).toBe('---\nid: doc_aaaaaaaaaaaa\n---\n\nbody 2');
    state.setContent('body 3');
    await state.save();
    expect(disk.count('commit_document_id')).toBe(1);
    expect(disk.files.get(PATH)).toBe('---\nid: doc_aaaaaaaaaaaa\n---\n\nbody 3');
  });
});

describe('nothing written elsewhere is lost', () => {
  it('holds the save when another program changed the file, and "Keep my changes" then writes', async () => {
    const disk = installFakeDisk({ [PATH]: 'original' }, { peek_or_generate_document_id: () => ({ id: 'doc_000000000001', ephemeral: false }) });
    const { state } = await loaded();
    state.setContent('mine');
    disk.writeExternally(PATH, 'theirs');
    await expect(state.save()).rejects.toBeInstanceOf(FileChangedError);
    expect(disk.files.get(PATH)).toBe('theirs');
    expect(state.getView()).toMatchObject({ externalChange: true, isDirty: true, error: null });
    await state.keepMyChanges();
    expect(disk.files.get(PATH)).toBe('mine');
    expect(state.getView()).toMatchObject({ externalChange: false, isDirty: false });
  });

  // A tab that went away (switched from, or its load met Ostrel away) and comes back: what it shows,
  // and what its next save does, whatever another program did to the file meanwhile.
  const comebacks: readonly { name: string; left: string; base: string; leftDirty?: boolean; disk: string; shown: string; dirty: boolean; saved: 'held' | 'written' }[] = [
    { name: 'a clean tab shows the other program’s line', left: 'first', base: 'first', disk: 'first\ntheirs', shown: 'first\ntheirs', dirty: false, saved: 'written' },
    { name: 'unsaved text edited from an older body holds its save', left: 'first\nmine', base: 'first', disk: 'first\ntheirs', shown: 'first\nmine', dirty: true, saved: 'held' },
    { name: 'unsaved text of a file nobody else changed saves', left: 'first\nmine', base: 'first', disk: 'first', shown: 'first\nmine', dirty: true, saved: 'written' },
    { name: 'a clean CR LF table stays clean', left: 'a,b\r\n1,2\r\n', base: 'a,b\r\n1,2\r\n', disk: 'a,b\r\n1,2\r\n', shown: 'a,b\r\n1,2\r\n', dirty: false, saved: 'written' },
    { name: 'a clean tab whose editor joined CR LF lines with LF shows the other program’s line', left: 'first\nsecond', base: 'first\r\nsecond', leftDirty: false, disk: 'first\r\nsecond\r\ntheirs', shown: 'first\r\nsecond\r\ntheirs', dirty: false, saved: 'written' },
  ];
  it.each(comebacks)('$name', async ({ left, base, leftDirty, disk: onDisk, shown, dirty, saved }) => {
    const disk = installFakeDisk({ [PATH]: onDisk }, { peek_or_generate_document_id: () => ({ id: 'doc_000000000001', ephemeral: false }) });
    useOpenFilesStore.getState().openFile(PATH);
    useTabSnapshotsStore.getState().saveSnapshot(PATH, { content: left, scrollTop: 0, cursorPos: 0, isDirty: leftDirty ?? left !== base, savedBody: base });
    const { state } = await loaded();
    expect(state.getView()).toMatchObject({ content: shown, isDirty: dirty });
    expect(useTabSnapshotsStore.getState().getSnapshot(PATH)?.isDirty).toBe(dirty);
    state.setContent(`${shown}!`);
    const save = state.save();
    if (saved === 'held') {
      await expect(save).rejects.toBeInstanceOf(FileChangedError);
      expect(disk.files.get(PATH)).toBe(onDisk);
      expect(state.getView().externalChange).toBe(true);
    } else {
      await save;
      expect(disk.files.get(PATH)).toBe(`${shown}!`);
    }
  });

  // An open tab told that its file changed on disk: what it shows at once, without a new revision
  // (the editor changes only what changed), and what its next save does.
  const whileOpen: readonly { name: string; typed: string | null; disk: string; shown: string; notice: boolean; saved: 'held' | 'written' }[] = [
    { name: 'a clean tab takes the other program’s line', typed: null, disk: 'first\ntheirs', shown: 'first\ntheirs', notice: false, saved: 'written' },
    { name: 'unsaved text stays and shows the change at once', typed: 'first\nmine', disk: 'first\ntheirs', shown: 'first\nmine', notice: true, saved: 'held' },
    { name: 'unsaved text the other program wrote too is clean', typed: 'first\nsame', disk: 'first\nsame', shown: 'first\nsame', notice: false, saved: 'written' },
    { name: 'a notice of a file nobody changed changes nothing', typed: 'first\nmine', disk: 'first', shown: 'first\nmine', notice: false, saved: 'written' },
  ];
  it.each(whileOpen)('$name', async ({ typed, disk: onDisk, shown, notice, saved }) => {
    const disk = installFakeDisk({ [PATH]: 'first' }, { peek_or_generate_document_id: () => ({ id: 'doc_000000000001', ephemeral: false }) });
    const { state } = await loaded();
    const revision = state.getView().revision;
    if (typed !== null) state.setContent(typed);
    if (onDisk !== 'first') disk.writeExternally(PATH, onDisk);
    await state.followDisk(false);
    expect(state.getView()).toMatchObject({ content: shown, isDirty: shown !== onDisk, externalChange: notice, saveHeld: false, revision });
    state.setContent(`${shown}!`);
    const save = state.save();
    if (saved === 'held') {
      await expect(save).rejects.toBeInstanceOf(FileChangedError);
      expect(state.getView()).toMatchObject({ externalChange: true, saveHeld: true });
      expect(disk.files.get(PATH)).toBe(onDisk);
    } else {
      await save;
      expect(disk.files.get(PATH)).toBe(`${shown}!`);
    }
  });

  it('reads the file on the window\'s return only when its modification time moved, and never mistakes its own save for a change', async () => {
    const disk = installFakeDisk({ [PATH]: 'first' }, { peek_or_generate_document_id: () => ({ id: 'doc_000000000001', ephemeral: false }) });
    const { state } = await loaded();
    await state.followDisk(true);
    expect(disk.count('read_document_file')).toBe(1);
    state.setContent('mine');
    const save = state.save();
    state.setContent('mine and more');
    const check = state.followDisk(false);
    await save;
    await check;
    expect(state.getView()).toMatchObject({ content: 'mine and more', externalChange: false });
  });

  it('runs a save asked for while the tab is still being read, and it still finds the other program’s change', async () => {
    const disk = installFakeDisk({ [PATH]: 'first\ntheirs' }, { peek_or_generate_document_id: () => ({ id: 'doc_000000000001', ephemeral: false }) });
    useOpenFilesStore.getState().openFile(PATH);
    useTabSnapshotsStore.getState().saveSnapshot(PATH, { content: 'first\nmine', scrollTop: 0, cursorPos: 0, isDirty: true, savedBody: 'first' });
    const state = new DocumentState();
    state.attach();
    const loading = state.load(PATH);
    // Save pressed just after switching back to the tab: nothing is read yet.
    await expect(state.save()).rejects.toBeInstanceOf(FileChangedError);
    await loading;
    expect(disk.files.get(PATH)).toBe('first\ntheirs');
    expect(state.getView()).toMatchObject({ externalChange: true, isDirty: true, content: 'first\nmine' });

    disk.writeExternally(PATH, 'first');
    const again = state.load(PATH);
    const save = state.save();
    await again;
    await save;
    expect(disk.files.get(PATH)).toBe('first\nmine');
  });

  it('"Reload from disk" takes the other program’s text', async () => {
    const disk = installFakeDisk({ [PATH]: 'original' });
    const { state } = await loaded();
    state.setContent('mine');
    disk.writeExternally(PATH, 'theirs');
    await expect(state.save()).rejects.toThrow();
    await state.reloadFromDisk();
    expect(state.getView()).toMatchObject({ content: 'theirs', isDirty: false, externalChange: false });
  });

  it('keeps front matter that the back end wrote while the tab was open', async () => {
    const disk = installFakeDisk({ [PATH]: '---\nid: doc_000000000001\n---\nbody' });
    const { state } = await loaded();
    disk.writeExternally(PATH, '---\nid: doc_000000000001\nsummary: decided\n---\nbody');
    state.setContent('body edited');
    await state.save();
    expect(disk.files.get(PATH)).toBe('---\nid: doc_000000000001\nsummary: decided\n---\n\nbody edited');
  });

  it('keeps a pasted front matter in memory while the file changed on disk, and writes it with the next save', async () => {
    const disk = installFakeDisk({ [PATH]: '---\nid: doc_000000000001\n---\nbody' });
    const { state } = await loaded();
    disk.writeExternally(PATH, '---\nid: doc_000000000001\ntags: [a]\n---\nbody');
    await state.mergePastedFrontmatter('---\nclient: Acme\n---\n');
    expect(disk.files.get(PATH)).not.toContain('client');
    expect(state.getView().frontmatter).toContain('client: Acme');
    state.setContent('body 2');
    await state.save();
    expect(disk.files.get(PATH)).toBe('---\nid: doc_000000000001\ntags: [a]\nclient: Acme\n---\n\nbody 2');
  });

  it('writes a pasted front matter at once when the file is as loaded', async () => {
    const disk = installFakeDisk({ [PATH]: '---\nid: doc_000000000001\n---\nbody' });
    const { state } = await loaded();
    await state.mergePastedFrontmatter('---\nclient: Acme\nid: other\n---\n');
    expect(disk.files.get(PATH)).toBe('---\nid: doc_000000000001\nclient: Acme\n---\n\nbody');
  });
});

describe('save failures', () => {
  it('shows a write-guard refusal as one toast however often, and the text stays dirty', async () => {
    installFakeDisk({ '/outside/x.md': '---\nid: doc_000000000002\n---\nbody' });
    const { state } = await loaded('/outside/x.md');
    state.setContent('edited');
    await expect(state.save()).rejects.toThrow('Refusing to write');
    await expect(state.save()).rejects.toThrow('Refusing to write');
    expect(vi.mocked(toast.error).mock.calls.map((call) => (call[1] as { id?: string }).id)).toEqual([SAVE_REFUSED_TOAST_ID, SAVE_REFUSED_TOAST_ID]);
    expect(state.getView().isDirty).toBe(true);
  });

  it('keeps another failure as the error, and a later save still runs', async () => {
    let fail = true;
    const disk = installFakeDisk({ [PATH]: '---\nid: doc_000000000001\n---\nbody' }, {
      save_document_file: (args) => {
        if (fail) throw new Error('Disk full');
        disk.files.set(PATH, String((args as { content: string }).content));
        return null;
      },
    });
    const { state } = await loaded();
    state.setContent('edited');
    await expect(state.save()).rejects.toThrow('Disk full');
    expect(state.getView().error).toBe('Disk full');
    fail = false;
    await state.save();
    expect(disk.files.get(PATH)).toContain('edited');
    expect(state.getView().error).toBeNull();
  });

  it('reports a file that is not text as a failed load', async () => {
    installFakeDisk({}, { read_document_file: () => { throw new Error('This file is not a text document.'); } });
    const { state } = await loaded('/w/a.md');
    expect(state.getView()).toMatchObject({ loadFailed: true, error: 'This file is not a text document.' });
  });
});

describe('snapshots', () => {
  it('shows a dirty snapshot’s text, even an empty one', async () => {
    installFakeDisk({ [PATH]: 'disk' });
    useOpenFilesStore.getState().openFile(PATH);
    useTabSnapshotsStore.getState().saveSnapshot(PATH, { content: '', scrollTop: 0, cursorPos: 0, isDirty: true });
    const { state } = await loaded();
    expect(state.getView()).toMatchObject({ content: '', isDirty: true });
  });
});

describe('the save after a review of staged edits', () => {
  const FILE = '---\nid: doc_000000000001\n---\nfirst\n\nsecond';
  const written = (body: string) => `---\nid: doc_000000000001\n---\n\n${body}`;
  // Each case: the changes in order (text and who made it), and the file on disk afterwards.
  const cases: readonly { name: string; changes: readonly [string, 'user' | 'review'][]; disk: string; dirty: boolean }[] = [
    { name: 'writes a clean tab’s accepted change', changes: [['FIRST\n\nsecond', 'review']], disk: written('FIRST\n\nsecond'), dirty: false },
    { name: 'writes nothing while the user’s own line is unsaved', changes: [['first\n\nsecond\n\nMY LINE', 'user'], ['FIRST\n\nsecond\n\nMY LINE', 'review']], disk: FILE, dirty: true },
    { name: 'writes nothing when the user typed after accepting', changes: [['FIRST\n\nsecond', 'review'], ['FIRST\n\nsecond!', 'user']], disk: FILE, dirty: true },
    { name: 'writes nothing after a reject beside the user’s own line', changes: [['first\n\nsecond\n\nMY LINE', 'user']], disk: FILE, dirty: true },
    { name: 'counts a change back to the saved text as clean again', changes: [['first!\n\nsecond', 'user'], ['first\n\nsecond', 'user'], ['FIRST\n\nsecond', 'review']], disk: written('FIRST\n\nsecond'), dirty: false },
  ];
  it.each(cases)('$name', async ({ changes, disk: expected, dirty }) => {
    const disk = installFakeDisk({ [PATH]: FILE });
    const { state } = await loaded();
    for (const [text, origin] of changes) state.setContent(text, origin);
    await state.saveReviewed();
    expect(disk.files.get(PATH)).toBe(expected);
    expect(state.getView().isDirty).toBe(dirty);
    expect(useTabSnapshotsStore.getState().getSnapshot(PATH)?.isDirty === true).toBe(dirty);
  });

  it('keeps text brought back unsaved from an earlier life of the tab as the user’s', async () => {
    const disk = installFakeDisk({ [PATH]: FILE });
    useOpenFilesStore.getState().openFile(PATH);
    useTabSnapshotsStore.getState().saveSnapshot(PATH, { content: 'first\n\nsecond\n\nMY LINE', scrollTop: 0, cursorPos: 0, isDirty: true });
    const { state } = await loaded();
    state.setContent('FIRST\n\nsecond\n\nMY LINE', 'review');
    await state.saveReviewed();
    expect(disk.files.get(PATH)).toBe(FILE);
    expect(state.getView().isDirty).toBe(true);
  });
});
