// The document state of one editor: the tab's path, the text shown, the body last saved or loaded,
// the front matter of the file (kept apart from the body: the editor never shows it) and the file's
// modification time as last seen. It loads the tab, saves it, reloads it, and merges a pasted front
// matter into the file.
//
// Lifecycle, per path:
//   idle --load--> loading --done--> loaded --setContent--> loaded (dirty when the text differs
//   from the last saved body) --save--> saving --written--> loaded (clean unless typed meanwhile)
//   A load overtaken by another load is dropped. A save in progress when the editor goes away still
//   completes for its path.
//
// Nothing written by another program is lost: before every write the file is read again. When its
// body is no longer the one the text was edited from (the body loaded or saved, which the tab's
// snapshot carries while the tab is away, so a switch or a reconnect keeps it), the save stops and
// `externalChange` is set (the editor shows the "File Changed" dialog); the user then reloads from
// disk or keeps their text, which resumes the save. While the tab is open, a change on disk (the
// folder watcher names the file, or the window comes back to the front) is taken in at once by a
// clean text, in place (the editor keeps its caret and scroll), and shown at once over unsaved text,
// which stays the user's until they choose. The front matter written is always the file's
// current one, with the entries of a pasted front matter that could not be written yet added to it,
// so a front matter that the back end wrote while the tab was open is never put back stale.
//
// Saves and front-matter writes of one state run strictly one after another through its chain.

import { toast } from 'sonner';
import { errorText } from '../ipc/answer';
import { isConnectionError } from '../ipc/transport';
import { FILE_CHANGED_ERROR } from './fileChangedError';
import { saveWhenConnected } from './saveWhenConnected';
import { commands } from '../ipc/commands';
import { getFileInfo, indexFile, readFile, saveFile } from '../ipc/files';
import { combineFrontmatter, extractFrontmatter, mergeFrontmatter } from '../files/frontmatter';
import { isDocumentPath, isVirtualPath } from '../files/fileKinds';
import { useVirtualDocumentsStore, type VirtualDocument } from '../stores/virtualDocumentsStore';
import { useTabSnapshotsStore, type TabSnapshot } from '../stores/tabSnapshotsStore';
import { ipcClient, listen } from '../ipc/client';
import type { HeldText } from '../stores/heldText';
import { commitSessionDocumentId, ensureSessionDocumentId, isEphemeralDocumentId, onSessionDocumentIdCommitted, type RekeyCallback } from '../documents/api';

export const DRAFT_ENTRY_WAIT_MS = 3_000;
export const SAVE_REFUSED_TOAST_ID = 'save-refused';
export const WRITE_GUARD_REFUSAL = 'Refusing to write to a path outside';

export type { HeldText };

export interface DocumentStateView {
  readonly path: string | null;
  /** The text shown (read from the editor's held text when first wanted). */
  readonly content: string;
  /** The text shown as it was given: the same value as long as the text did not change. */
  readonly contentSource: string | HeldText;
  readonly isDirty: boolean;
  readonly isLoading: boolean;
  readonly isSaving: boolean;
  /** True once the load of `path` finished (successfully or not). */
  readonly loaded: boolean;
  readonly error: string | null;
  /** Whether `error` is a failed load (the editor then shows it in place of the text). */
  readonly loadFailed: boolean;
  /** The front matter of the file with its fences, or null. */
  readonly frontmatter: string | null;
  /** Set while the file's change on disk waits for the user's choice (reload or keep their text). */
  readonly externalChange: boolean;
  /** Whether a save waits on that choice (else the change was seen before any save). */
  readonly saveHeld: boolean;
  /** Raised on every load and reload from disk: the editor then starts a fresh history. */
  readonly revision: number;
}

export interface DocumentStateOptions {
  /** Re-keys the caller's state (markers) when a committed id loses a race to another writer. */
  readonly onRekey?: RekeyCallback;
  readonly onSaved?: (path: string) => void;
  readonly onSaveFailed?: (path: string, error: unknown) => void;
  readonly onLoadFailed?: (path: string, error: unknown) => void;
  /** How long a draft's load waits for its entry. */
  readonly draftWaitMs?: number;
}

/** The error a save rejects with while the file's change on disk is unresolved. */
export class FileChangedError extends Error {
  constructor() {
    super(FILE_CHANGED_ERROR);
    this.name = 'FileChangedError';
  }
}

interface DiskVersion {
  readonly frontmatter: string | null;
  readonly body: string;
  readonly modifiedAt: unknown;
}

const modifiedAtOf = (info: unknown): unknown =>
  info !== null && typeof info === 'object' ? (info as { modifiedAt?: unknown }).modifiedAt : undefined;

const sameInstant = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

async function readModifiedAt(path: string): Promise<unknown> {
  try {
    return modifiedAtOf(await getFileInfo(path));
  } catch {
    return undefined;
  }
}

/**
 * The unsaved text a tab snapshot brings back, with the body it was edited from; null when the
 * snapshot holds no text of the user's, and the file is then shown as it is on disk. A clean tab's
 * text counts as none even where it differs from its base (the editor joins lines with LF where the
 * file has CR LF). A snapshot that does not know its base counts as edited from the body on disk.
 */
function unsavedTextOf(snapshot: TabSnapshot | undefined, diskBody: string): { text: string; base: string } | null {
  const text = snapshot?.content ?? null;
  if (snapshot === undefined || text === null) return null;
  const base = snapshot.savedBody;
  if (base !== undefined) return snapshot.isDirty && text !== base ? { text, base } : null;
  return text !== diskBody && (text !== '' || snapshot.isDirty) ? { text, base: diskBody } : null;
}

/** The paths an "fs:changes" batch names. */
function changedPaths(payload: unknown): Set<string> {
  const paths = new Set<string>();
  if (!Array.isArray(payload)) return paths;
  for (const change of payload as unknown[]) {
    const path = typeof change === 'object' && change !== null ? (change as { path?: unknown }).path : undefined;
    if (typeof path === 'string') paths.add(path);
  }
  return paths;
}

function waitForDraftEntry(path: string, timeoutMs: number): Promise<VirtualDocument | undefined> {
  const present = useVirtualDocumentsStore.getState().getEntry(path);
  if (present !== undefined || timeoutMs <= 0) return Promise.resolve(present);
  return new Promise((resolve) => {
    const stop = useVirtualDocumentsStore.subscribe((state) => {
      const entry = state.entries[path];
      if (entry === undefined) return;
      clearTimeout(timer);
      stop();
      resolve(entry);
    });
    const timer = setTimeout(() => {
      stop();
      resolve(useVirtualDocumentsStore.getState().getEntry(path));
    }, timeoutMs);
  });
}

export class DocumentState {
  private m_path: string | null = null;
  private m_content: string | HeldText = '';
  /** The string read from a held `m_content`, once wanted. */
  private m_contentRead: string | null = null;
  private m_savedBody = '';
  // Whether the unsaved text holds changes of the user's own, as opposed to only accepted review changes.
  private m_ownEdits = false;
  private m_frontmatter: string | null = null;
  /** Entries of a pasted front matter that are not in the file yet. */
  private m_pendingPasted: string | null = null;
  private m_modifiedAt: unknown = undefined;
  private m_isLoading = false;
  /** The load under way (the latest one asked for). */
  private m_loading: Promise<void> | null = null;
  private m_isSaving = 0;
  private m_loaded = false;
  private m_loadFailed = false;
  /** Whether the load failed only because Ostrel could not be reached: it runs again once it can. */
  private m_loadFailedOffline = false;
  private m_error: string | null = null;
  private m_external: DiskVersion | null = null;
  /** Whether the held save resumes once the user keeps their changes. */
  private m_resumeSave = false;
  private m_revision = 0;
  private m_generation = 0;
  private m_chain: Promise<unknown> = Promise.resolve();
  private m_view: DocumentStateView;
  private readonly m_listeners = new Set<() => void>();

  constructor(private readonly m_options: DocumentStateOptions = {}) {
    this.m_view = this.makeView();
  }

  /**
   * Follows id commits of the state's file (its front matter then holds the id), the folder
   * watcher's notices of changes to the file, and loads again a tab whose load met Ostrel away once the page is connected again;
   * answers the detach.
   */
  attach(): () => void {
    const stopCommits = onSessionDocumentIdCommitted((path) => {
      if (path === this.m_path) void this.reloadFrontmatter();
    });
    const stopConnection = ipcClient().onConnectionChange((connection) => {
      if (connection === 'connected' && this.m_loadFailedOffline && this.m_path !== null) void this.load(this.m_path);
    });
    const stopChanges = listen('fs:changes', (payload) => {
      if (this.m_path !== null && changedPaths(payload).has(this.m_path)) void this.followDisk(false);
    });
    return () => {
      stopCommits();
      stopConnection();
      stopChanges();
    };
  }

  /**
   * The file may have changed on disk: a clean text takes the file's body in place (no new
   * revision, so the editor changes only what changed); unsaved text that differs from it sets
   * `externalChange` at once. `quick` reads the file only when its modification time moved. Runs
   * in the chain, after any save, so a save's own write is never taken for another program's.
   */
  followDisk(quick: boolean): Promise<void> {
    const path = this.m_path;
    const generation = this.m_generation;
    const current = () => path === this.m_path && generation === this.m_generation && this.m_loaded && !this.m_loadFailed;
    if (path === null || isVirtualPath(path) || !current()) return Promise.resolve();
    const run = this.m_chain.then(async () => {
      if (!current()) return;
      if (quick && sameInstant(await readModifiedAt(path), this.m_modifiedAt)) return;
      const disk = await this.readDisk(path);
      if (!current()) return;
      this.takeDiskVersion(path, disk);
    });
    this.m_chain = run.catch(() => undefined);
    return run.catch((error: unknown) => console.warn('[useEditorState] Failed to read the file changed on disk:', error));
  }

  private takeDiskVersion(path: string, disk: DiskVersion): void {
    this.m_modifiedAt = disk.modifiedAt;
    if (disk.body === this.m_savedBody) {
      // Only the front matter changed, if anything (an id written, a property set elsewhere).
      const frontmatter = mergeFrontmatter(disk.frontmatter, this.m_pendingPasted);
      if (frontmatter === this.m_frontmatter) return;
      this.m_frontmatter = frontmatter;
    } else if (!this.isDirty || disk.body === this.content) {
      this.m_savedBody = disk.body;
      this.m_content = disk.body;
      this.m_contentRead = null;
      this.m_frontmatter = mergeFrontmatter(disk.frontmatter, this.m_pendingPasted);
      this.m_external = null;
      this.m_resumeSave = false;
      useTabSnapshotsStore.getState().setDirty(path, false);
    } else {
      this.m_external = disk;
    }
    this.publish();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.m_listeners.add(listener);
    return () => this.m_listeners.delete(listener);
  };

  getView = (): DocumentStateView => this.m_view;

  get path(): string | null {
    return this.m_path;
  }

  /** The body last loaded or saved. */
  get savedBody(): string {
    return this.m_savedBody;
  }

  get isDirty(): boolean {
    if (typeof this.m_content !== 'string' && this.m_content.length !== this.m_savedBody.length) return true;
    return this.content !== this.m_savedBody;
  }

  /** The text shown, read once from the editor's held text after a change. */
  private get content(): string {
    if (typeof this.m_content === 'string') return this.m_content;
    this.m_contentRead ??= this.m_content.toString();
    return this.m_contentRead;
  }

  /** Whether the unsaved changes include the user's own edits (not only accepted review changes). */
  get hasOwnEdits(): boolean {
    return this.isDirty && this.m_ownEdits;
  }

  /**
   * Loads `path`: a draft from its entry, a file from disk; a tab snapshot's unsaved text is shown
   * over the file, with the body it was edited from kept as the save's starting point.
   */
  async load(path: string): Promise<void> {
    const loading = this.read(path);
    this.m_loading = loading;
    await loading;
  }

  private async read(path: string): Promise<void> {
    const generation = ++this.m_generation;
    this.m_path = path;
    this.m_isLoading = true;
    this.m_loaded = false;
    this.m_loadFailed = false;
    this.m_loadFailedOffline = false;
    this.m_error = null;
    this.m_external = null;
    this.m_pendingPasted = null;
    this.publish();
    try {
      const snapshot = useTabSnapshotsStore.getState().getSnapshot(path);
      let savedBody: string;
      let content: string;
      let frontmatter: string | null;
      let modifiedAt: unknown;
      if (isVirtualPath(path)) {
        const entry = await waitForDraftEntry(path, this.m_options.draftWaitMs ?? DRAFT_ENTRY_WAIT_MS);
        frontmatter = entry?.frontmatter ?? null;
        savedBody = entry?.initialContent ?? '';
        content = snapshot?.content ?? savedBody;
        modifiedAt = undefined;
      } else {
        modifiedAt = await readModifiedAt(path);
        const split = extractFrontmatter(await readFile(path));
        frontmatter = split.frontmatter;
        const unsaved = unsavedTextOf(snapshot, split.body);
        // Unsaved text keeps the body it was edited from, so that its save still finds a change
        // another program made meanwhile; a clean tab shows the file as it is now.
        savedBody = unsaved?.base ?? split.body;
        content = unsaved?.text ?? split.body;
      }
      if (generation !== this.m_generation) return;
      this.m_savedBody = savedBody;
      this.m_content = content;
      this.m_contentRead = null;
      // Unsaved text brought back from an earlier life of the tab counts as the user's.
      this.m_ownEdits = content !== savedBody;
      this.m_frontmatter = frontmatter;
      this.m_modifiedAt = modifiedAt;
      this.m_isLoading = false;
      this.m_loaded = true;
      this.m_revision += 1;
      // A file shown as it is on disk is clean again; a draft stays as marked (it always counts as unsaved).
      if (this.isDirty || !isVirtualPath(path)) useTabSnapshotsStore.getState().setDirty(path, this.isDirty);
      this.publish();
    } catch (error) {
      if (generation !== this.m_generation) return;
      this.m_isLoading = false;
      this.m_loaded = true;
      this.m_loadFailed = true;
      this.m_loadFailedOffline = isConnectionError(error);
      this.m_error = errorText(error);
      this.m_revision += 1;
      console.error('[useEditorState] Failed to load file:', error);
      this.publish();
      this.m_options.onLoadFailed?.(path, error);
    }
  }

  /**
   * The editor's text changed, by the user or only by accepting reviewed changes (`review`); a held
   * text is read only when the text is wanted.
   */
  setContent(text: string | HeldText, origin: 'user' | 'review' = 'user'): void {
    if (text === this.m_content || (typeof text === 'string' && text === this.content)) return;
    const wasDirty = this.isDirty;
    if (!wasDirty) this.m_ownEdits = false;
    if (origin === 'user') this.m_ownEdits = true;
    this.m_content = text;
    this.m_contentRead = null;
    if (this.m_path !== null && this.m_loaded && wasDirty !== this.isDirty) {
      useTabSnapshotsStore.getState().setDirty(this.m_path, this.isDirty);
    }
    this.publish();
  }

  /**
   * Saves a file tab; nothing happens for no path, a clean text or a draft (drafts are saved as
   * files by the Save flow). Rejects with the failure, which also stays visible (`error`, the
   * "save-refused" toast, or the File Changed dialog).
   */
  async save(): Promise<void> {
    const path = this.m_path;
    // A save asked for while the tab is still being read (Save pressed just after switching back to
    // it) runs once the text is read, rather than being dropped with the tab still unsaved.
    while (this.m_isLoading && this.m_loading !== null && path === this.m_path) await this.m_loading;
    if (path !== this.m_path) return;
    if (path === null || isVirtualPath(path) || !this.m_loaded || this.m_loadFailed || !this.isDirty) return;
    this.m_isSaving += 1;
    this.m_error = null;
    this.publish();
    const run = this.m_chain.then(() => this.writeFile(path));
    this.m_chain = run.catch(() => undefined);
    try {
      await run;
      this.m_options.onSaved?.(path);
    } catch (error) {
      const text = errorText(error);
      if (error instanceof FileChangedError) {
        // The dialog tells the user; the text stays dirty.
      } else if (text.includes(WRITE_GUARD_REFUSAL)) {
        toast.error(text, { id: SAVE_REFUSED_TOAST_ID });
      } else if (path === this.m_path) {
        this.m_error = text;
      }
      // Ostrel away or this page's session unknown: the text is saved once the page is connected again.
      if (isConnectionError(error)) saveWhenConnected(path);
      this.m_options.onSaveFailed?.(path, error);
      throw error;
    } finally {
      this.m_isSaving -= 1;
      this.publish();
    }
  }

  /**
   * The save after a review of staged edits: it writes only when the unsaved changes are the
   * review's own. The user's own unsaved edits are never written by a review; the tab stays dirty.
   */
  async saveReviewed(): Promise<void> {
    if (this.hasOwnEdits) return;
    await this.save();
  }

  private async writeFile(path: string): Promise<void> {
    if (path !== this.m_path) return;
    let committed = false;
    if (isDocumentPath(path)) {
      try {
        const id = await ensureSessionDocumentId(path);
        if (isEphemeralDocumentId(id)) {
          await commitSessionDocumentId(path, id, this.m_options.onRekey);
          committed = true;
        }
      } catch (error) {
        console.warn('[useEditorState] commit ephemeral id failed — proceeding with save (indexFile will mint fresh id):', error);
      }
    }
    const body = this.content;
    let disk: DiskVersion | null;
    try {
      disk = await this.readDisk(path);
    } catch (error) {
      if (committed) {
        throw new Error(`Saved frontmatter id to disk but failed to refresh editor state (${errorText(error)}). Retry save to recover.`);
      }
      // An unreadable or vanished file: write what the editor holds with the front matter last known.
      disk = null;
    }
    if (disk !== null && disk.body !== this.m_savedBody && disk.body !== body) {
      this.m_external = disk;
      this.m_resumeSave = true;
      this.publish();
      throw new FileChangedError();
    }
    const frontmatter = disk === null ? mergeFrontmatter(this.m_frontmatter, this.m_pendingPasted) : mergeFrontmatter(disk.frontmatter, this.m_pendingPasted);
    await saveFile(path, combineFrontmatter(frontmatter, body));
    this.m_savedBody = body;
    this.m_frontmatter = frontmatter;
    this.m_pendingPasted = null;
    if (isDocumentPath(path)) {
      await indexFile(path, true).catch((error: unknown) => console.warn('[useEditorState] index after save failed:', error));
      void commands.notify_document_saved({ filePath: path }).catch((error: unknown) => console.warn('notify_document_saved failed:', error));
    }
    this.m_modifiedAt = await readModifiedAt(path);
    const snapshots = useTabSnapshotsStore.getState();
    snapshots.clearSnapshot(path);
    if (this.isDirty && path === this.m_path) snapshots.setDirty(path, true);
  }

  private async readDisk(path: string): Promise<DiskVersion> {
    const modifiedAt = await readModifiedAt(path);
    const split = extractFrontmatter(await readFile(path));
    return { frontmatter: split.frontmatter, body: split.body, modifiedAt };
  }

  /** Reads the file again and replaces front matter, text and last saved body; drops the snapshot and history. */
  async reload(): Promise<void> {
    const path = this.m_path;
    if (path === null || isVirtualPath(path)) return;
    const generation = this.m_generation;
    const disk = await this.readDisk(path);
    if (generation !== this.m_generation || path !== this.m_path) return;
    this.m_frontmatter = disk.frontmatter;
    this.m_modifiedAt = disk.modifiedAt;
    this.m_savedBody = disk.body;
    this.m_content = disk.body;
    this.m_contentRead = null;
    this.m_pendingPasted = null;
    this.m_external = null;
    this.m_resumeSave = false;
    this.m_error = null;
    this.m_revision += 1;
    const snapshots = useTabSnapshotsStore.getState();
    snapshots.clearSnapshot(path);
    snapshots.clearHistory(path);
    this.publish();
  }

  /** Reads just the front matter (and modification time) again, when the state is loaded for its path. */
  async reloadFrontmatter(): Promise<void> {
    const path = this.m_path;
    if (path === null || !this.m_loaded || this.m_loadFailed || isVirtualPath(path)) return;
    try {
      const disk = await this.readDisk(path);
      if (path !== this.m_path) return;
      this.m_frontmatter = mergeFrontmatter(disk.frontmatter, this.m_pendingPasted);
      this.m_modifiedAt = disk.modifiedAt;
      this.publish();
    } catch (error) {
      console.warn('[useEditorState] Failed to reload frontmatter:', error);
    }
  }

  /** The File Changed dialog's "Reload from disk". */
  async reloadFromDisk(): Promise<void> {
    await this.reload();
  }

  /**
   * The File Changed dialog's "Keep my changes": the change on disk counts as seen, so the editor's
   * text replaces it; the save that found the change runs again.
   */
  async keepMyChanges(): Promise<void> {
    const external = this.m_external;
    if (external === null) return;
    this.m_external = null;
    this.m_savedBody = external.body;
    this.m_frontmatter = external.frontmatter;
    this.m_modifiedAt = external.modifiedAt;
    const resume = this.m_resumeSave;
    this.m_resumeSave = false;
    this.publish();
    if (resume) await this.save();
  }

  /** Merges the entries of a pasted front matter into the document's (never its reserved keys). */
  async mergePastedFrontmatter(pasted: string): Promise<void> {
    const path = this.m_path;
    if (path === null || !this.m_loaded || this.m_loadFailed) return;
    if (isVirtualPath(path)) {
      const drafts = useVirtualDocumentsStore.getState();
      const entry = drafts.getEntry(path);
      const merged = mergeFrontmatter(entry?.frontmatter ?? this.m_frontmatter, pasted);
      if (entry !== undefined && merged !== null && merged !== entry.frontmatter) drafts.setFrontmatter(path, merged);
      this.m_frontmatter = merged;
      this.publish();
      return;
    }
    const run = this.m_chain.then(async () => {
      const modifiedAt = await readModifiedAt(path);
      if (!sameInstant(modifiedAt, this.m_modifiedAt)) throw new Error('the file changed on disk since it was loaded');
      const disk = await this.readDisk(path);
      const merged = mergeFrontmatter(disk.frontmatter, mergeFrontmatter(this.m_pendingPasted, pasted));
      if (merged !== disk.frontmatter) await saveFile(path, combineFrontmatter(merged, disk.body));
      if (path !== this.m_path) return;
      this.m_frontmatter = merged;
      this.m_pendingPasted = null;
      this.m_modifiedAt = await readModifiedAt(path);
      this.publish();
    });
    this.m_chain = run.catch(() => undefined);
    try {
      await run;
    } catch (error) {
      console.warn('[useEditorState] Failed to persist pasted frontmatter:', error);
      if (path !== this.m_path) return;
      this.m_pendingPasted = mergeFrontmatter(this.m_pendingPasted, pasted);
      this.m_frontmatter = mergeFrontmatter(this.m_frontmatter, pasted);
      this.publish();
    }
  }

  private makeView(): DocumentStateView {
    // The text of this view, even when read after later changes.
    const source = this.m_content;
    const read = () => (typeof source === 'string' ? source : source === this.m_content ? this.content : source.toString());
    return {
      path: this.m_path,
      get content() {
        return read();
      },
      contentSource: source,
      isDirty: this.isDirty,
      isLoading: this.m_isLoading,
      isSaving: this.m_isSaving > 0,
      loaded: this.m_loaded,
      error: this.m_error,
      loadFailed: this.m_loadFailed,
      frontmatter: this.m_frontmatter,
      externalChange: this.m_external !== null,
      saveHeld: this.m_external !== null && this.m_resumeSave,
      revision: this.m_revision,
    };
  }

  private publish(): void {
    this.m_view = this.makeView();
    for (const listener of [...this.m_listeners]) listener();
  }
}
