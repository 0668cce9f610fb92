// Drafts: documents that exist only in the page until they are saved ("virtual://" paths). An entry
// keeps what the draft will become as a file: the folder it goes to, its title and front matter,
// its extension, the text it opens with, and the ids it carries into the saved file. Entries live
// in memory; the back end keeps a draft snapshot of each open draft (see the draft autosave), from
// which they are rebuilt at start-up.

import { create } from 'zustand';
import { yamlTitleScalar } from '../files/frontmatter';

export const VIRTUAL_PREFIX = 'virtual://';
export const UNTITLED = 'Untitled';

export interface VirtualDocument {
  readonly path: string;
  /** The folder the draft will be saved into; empty for none. */
  readonly targetFolder: string;
  readonly title: string;
  /** The front matter with its fences. */
  readonly frontmatter: string;
  /** With its dot: ".md" unless given. */
  readonly extension: string;
  readonly initialContent: string | null;
  readonly documentId: string | null;
  /** The import whose pictures are committed when the draft is saved. */
  readonly importId: string | null;
}

export interface VirtualContentInput {
  readonly targetFolder?: string;
  readonly title: string;
  readonly frontmatter: string;
  readonly extension?: string;
  readonly initialContent?: string | null;
  readonly documentId?: string | null;
  readonly importId?: string | null;
}

/** A draft snapshot as the back end lists it (the fields the page reads). */
export interface DraftSnapshotRecord {
  readonly virtualPath: string;
  readonly title?: string | null;
  readonly frontmatter?: string | null;
  readonly extension?: string | null;
  readonly targetFolder?: string | null;
  readonly documentId?: string | null;
  readonly importId?: string | null;
  readonly content?: string | null;
}

interface VirtualDocumentsState {
  entries: Readonly<Record<string, VirtualDocument>>;
  createVirtual(targetFolder?: string, extension?: string): string;
  createVirtualWithContent(input: VirtualContentInput): string;
  getEntry(path: string): VirtualDocument | undefined;
  removeEntry(path: string): void;
  clearImportId(path: string): void;
  setInitialContent(path: string, content: string): void;
  setFrontmatter(path: string, frontmatter: string): void;
  setTitle(path: string, title: string): void;
  hydrateFromSnapshots(snapshots: readonly DraftSnapshotRecord[]): string[];
}

let counter = 0;

/** A new draft path: the time in milliseconds and a counter raised before each use. */
export function nextVirtualPath(now: number = Date.now()): string {
  counter += 1;
  return `${VIRTUAL_PREFIX}${now}-${counter}`;
}

/** Raises the path counter past the number after the last "-" of each path. */
export function raiseVirtualCounter(paths: readonly string[]): void {
  for (const path of paths) {
    const dash = path.lastIndexOf('-');
    const value = dash === -1 ? Number.NaN : Number(path.slice(dash + 1));
    if (Number.isInteger(value) && value > counter) counter = value;
  }
}

/** Forgets the counter (tests). */
export function resetVirtualCounter(): void {
  counter = 0;
}

/** A fresh document id in the form the back end writes: "doc_" and 12 lowercase hexadecimal digits. */
export function newDocumentId(): string {
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(6));
  return `doc_${Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

/** The front matter of a new draft: its title and a fresh id, each line ended by a newline. */
export function newDraftFrontmatter(id: string = newDocumentId()): string {
  return `---\ntitle: ${UNTITLED}\nid: ${id}\n---\n`;
}

/** The front matter with its first "title:" line replaced (or left alone when it has none). */
export function replaceTitleLine(frontmatter: string, title: string): string {
  const lines = frontmatter.split('\n');
  const index = lines.findIndex((line) => line.startsWith('title:'));
  if (index === -1) return frontmatter;
  lines[index] = `title: ${yamlTitleScalar(title)}`;
  return lines.join('\n');
}

/** A draft's label: its trimmed title (or "Untitled") with its extension unless that is ".md". */
export function virtualLabel(entry: Pick<VirtualDocument, 'title' | 'extension'>): string {
  const title = entry.title.trim() === '' ? UNTITLED : entry.title.trim();
  return entry.extension === '.md' || entry.extension === '' ? title : `${title}${entry.extension}`;
}

/** Whether the title is set: neither empty nor "Untitled". */
export function isTitleSet(title: string): boolean {
  const trimmed = title.trim();
  return trimmed !== '' && trimmed !== UNTITLED;
}

const withExtension = (extension: string | null | undefined) =>
  extension === null || extension === undefined || extension === '' ? '.md' : extension.startsWith('.') ? extension : `.${extension}`;

export const useVirtualDocumentsStore = create<VirtualDocumentsState>()((set, get) => {
  const update = (path: string, change: (entry: VirtualDocument) => VirtualDocument) => {
    const entry = get().entries[path];
    if (entry === undefined) return;
    set({ entries: { ...get().entries, [path]: change(entry) } });
  };
  return {
    entries: {},
    createVirtual: (targetFolder = '', extension = '.md') => {
      const path = nextVirtualPath();
      const entry: VirtualDocument = {
        path,
        targetFolder,
        title: UNTITLED,
        frontmatter: newDraftFrontmatter(),
        extension: withExtension(extension),
        initialContent: null,
        documentId: null,
        importId: null,
      };
      set({ entries: { ...get().entries, [path]: entry } });
      return path;
    },
    createVirtualWithContent: (input) => {
      const path = nextVirtualPath();
      const entry: VirtualDocument = {
        path,
        targetFolder: input.targetFolder ?? '',
        title: input.title,
        frontmatter: input.frontmatter,
        extension: withExtension(input.extension),
        initialContent: input.initialContent ?? null,
        documentId: input.documentId ?? null,
        importId: input.importId ?? null,
      };
      set({ entries: { ...get().entries, [path]: entry } });
      return path;
    },
    getEntry: (path) => get().entries[path],
    removeEntry: (path) => {
      if (get().entries[path] === undefined) return;
      const entries = { ...get().entries };
      delete entries[path];
      set({ entries });
    },
    clearImportId: (path) => update(path, (entry) => ({ ...entry, importId: null })),
    setInitialContent: (path, content) => update(path, (entry) => ({ ...entry, initialContent: content })),
    setFrontmatter: (path, frontmatter) => update(path, (entry) => ({ ...entry, frontmatter })),
    setTitle: (path, title) => update(path, (entry) => ({ ...entry, title, frontmatter: replaceTitleLine(entry.frontmatter, title) })),
    hydrateFromSnapshots: (snapshots) => {
      const entries = { ...get().entries };
      const paths: string[] = [];
      for (const snapshot of snapshots) {
        if (typeof snapshot.virtualPath !== 'string' || !snapshot.virtualPath.startsWith(VIRTUAL_PREFIX)) continue;
        const documentId = snapshot.documentId ?? null;
        entries[snapshot.virtualPath] = {
          path: snapshot.virtualPath,
          targetFolder: snapshot.targetFolder ?? '',
          title: snapshot.title ?? UNTITLED,
          frontmatter: snapshot.frontmatter ?? '',
          extension: withExtension(snapshot.extension),
          initialContent: snapshot.content ?? null,
          // A snapshot stores the draft path when the draft had no id of its own.
          documentId: documentId === snapshot.virtualPath ? null : documentId,
          importId: snapshot.importId ?? null,
        };
        paths.push(snapshot.virtualPath);
      }
      raiseVirtualCounter(paths);
      set({ entries });
      return paths;
    },
  };
});
