import { describe, expect, it, vi } from 'vitest';
import { DropDeduplicator, handleWindowDrop, type DropServices } from './windowDrops';

function services(overrides: Partial<DropServices> = {}, roots: string[] = ['/w']) {
  const messages: string[] = [];
  const opened: string[] = [];
  const copies: [string, string, string][] = [];
  const indexed: string[] = [];
  const base: DropServices = {
    checkPathsAreDirectories: async (paths) => paths.map((path) => !path.includes('.')),
    addWorkspaceRoot: async () => null,
    listWorkspaceRoots: async () => roots,
    copyExternalFile: async (source, root, folder) => {
      copies.push([source, root, folder]);
      return `${folder}/${source.split('/').pop()}`;
    },
    importAsDraft: async (source, folder) => {
      copies.push([source, 'draft', folder]);
      return { path: 'virtual://1', label: 'Report' };
    },
    indexFile: async (path) => void indexed.push(path),
    refetchDocuments: () => undefined,
    refreshExplorer: () => undefined,
    openPath: (path) => void opened.push(path),
    activePath: () => null,
    insertImages: () => false,
    toasts: {
      success: (m) => void messages.push(`success:${m}`),
      info: (m) => void messages.push(`info:${m}`),
      warning: (m) => void messages.push(`warning:${m}`),
      error: (m) => void messages.push(`error:${m}`),
    },
    ...overrides,
  };
  return { base, messages, opened, copies, indexed };
}

describe('handleWindowDrop', () => {
  it('adds dropped folders as roots and reports refusals one by one', async () => {
    const { base, messages } = services({
      addWorkspaceRoot: async (path) => {
        if (path === '/x/dup') throw new Error('Already a workspace folder');
        return { warning: path === '/x/b' ? 'Large folder' : null };
      },
    });
    await handleWindowDrop(['/x/a', '/x/b', '/x/dup'], { kind: 'none' }, base);
    expect(messages).toEqual(['warning:Large folder', 'error:Cannot add dup: Already a workspace folder', 'success:Added 2 folders as workspace roots']);
  });

  it('copies files dropped on an Explorer folder, indexes documents and skips unknown kinds', async () => {
    const { base, messages, copies, indexed, opened } = services();
    await handleWindowDrop(['/x/a.md', '/x/b.png', '/x/c.exe'], { kind: 'explorer', targetFolder: '/w/sub' }, base);
    expect(copies).toEqual([
      ['/x/a.md', '/w', '/w/sub'],
      ['/x/b.png', '/w', '/w/sub'],
    ]);
    expect(indexed).toEqual(['/w/sub/a.md']);
    expect(opened).toEqual(['/w/sub/b.png']);
    expect(messages).toEqual(['warning:Unsupported file type: c.exe', 'success:Copied 2 files to sub']);
  });

  it('converts a foreign document dropped on a folder into a draft for that folder instead of copying it', async () => {
    const { base, messages, copies, indexed, opened } = services();
    await handleWindowDrop(['/x/report.pdf'], { kind: 'explorer', targetFolder: '/w/sub' }, base);
    expect(copies).toEqual([['/x/report.pdf', 'draft', '/w/sub']]);
    expect(indexed).toEqual([]);
    expect(opened).toEqual(['virtual://1']);
    expect(messages).toEqual(['success:Copied Report to sub']);
  });

  it.each([
    [[], { kind: 'explorer' as const, targetFolder: null }, 'error:Add a workspace folder first'],
    [['/w'], { kind: 'explorer' as const, targetFolder: '/elsewhere' }, 'error:Drop target is outside your workspace folders'],
    [['/w', '/v'], { kind: 'explorer' as const, targetFolder: null }, 'info:Drop onto a folder to choose where the file goes'],
  ])('with roots %j on %j: %s', async (roots, zone, message) => {
    const { base, messages, copies } = services({}, roots);
    await handleWindowDrop(['/x/a.md'], zone, base);
    expect(messages).toEqual([message]);
    expect(copies).toEqual([]);
  });

  it('images on the editor need a Markdown file on disk inside a root', async () => {
    const draft = services({ activePath: () => 'virtual://1-0' });
    await handleWindowDrop(['/x/a.png'], { kind: 'editor' }, draft.base);
    expect(draft.messages).toEqual(['info:Open a markdown document to drop images into it']);
    expect(draft.copies).toEqual([]);

    const inserted = vi.fn(() => true);
    const onDisk = services({ activePath: () => '/w/notes/doc.md', insertImages: inserted });
    await handleWindowDrop(['/x/a.png', '/x/b.png'], { kind: 'editor' }, onDisk.base);
    expect(onDisk.copies.map((copy) => copy[2])).toEqual(['/w/notes/assets', '/w/notes/assets']);
    expect(inserted).toHaveBeenCalledWith('/w/notes/doc.md', ['assets/a.png', 'assets/b.png']);
    expect(onDisk.messages).toEqual([]);
  });

  it('an editor that does not take the images leaves a hint', async () => {
    const { base, messages } = services({ activePath: () => '/w/doc.md' });
    await handleWindowDrop(['/x/a.png'], { kind: 'editor' }, base);
    expect(messages).toEqual(['info:Copied the image to assets/, reopen the document to insert it']);
  });

  it('an unexpected failure is reported once', async () => {
    const { base, messages } = services({ checkPathsAreDirectories: async () => Promise.reject(new Error('down')) });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await handleWindowDrop(['/x/a.md'], { kind: 'none' }, base);
    expect(messages).toEqual(['error:Failed to handle dropped file']);
  });

  it('ignores a drop repeated within 100 ms', () => {
    const dedupe = new DropDeduplicator();
    expect(dedupe.accept(['/a'], 1000)).toBe(true);
    expect(dedupe.accept(['/a'], 1050)).toBe(false);
    expect(dedupe.accept(['/a'], 1200)).toBe(true);
    expect(dedupe.accept(['/b'], 1210)).toBe(true);
  });
});
