// The draft autosave: keeps the back end's draft snapshot of the draft in the editor up to date.
//
// One timer at a time. While the current document is a draft, every change restarts a 1,500 ms
// timer; a change of the draft's title or other metadata restarts it with 600 ms. When the current
// path changes, the draft tracked until then is saved at once. Flush (the window or page closing)
// cancels the timer and saves the current draft at once, and its promise ends when the back end
// has the text. Cancel drops the pending save of one draft (its tab closed or it was discarded).
//
// A draft is saved only while it is an open tab and has an entry. A draft with no text (or only
// white space) and no title of its own leaves no snapshot: its snapshot is deleted. Failures are
// ignored; the next change tries again.

import { draftSnapshots } from '../ipc/api';
import { isVirtualPath } from '../files/fileKinds';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useTabSnapshotsStore } from '../stores/tabSnapshotsStore';
import { isTitleSet, useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import type { DraftSnapshot } from '../ipc/types';

export const DRAFT_CONTENT_DELAY_MS = 1_500;
export const DRAFT_META_DELAY_MS = 600;

/** The record a draft is saved as, or null when the draft leaves no snapshot. */
export function draftSnapshotInput(path: string, content: string): DraftSnapshot | null {
  const entry = useVirtualDocumentsStore.getState().getEntry(path);
  if (entry === undefined) return null;
  if (content.trim() === '' && !isTitleSet(entry.title)) return null;
  return {
    virtualPath: path,
    title: entry.title,
    frontmatter: entry.frontmatter,
    extension: entry.extension,
    targetFolder: entry.targetFolder,
    documentId: entry.documentId ?? path,
    importId: entry.importId,
    content,
  };
}

export interface SaveDraftOptions {
  /** Sends the write so that it outlives the page (while it unloads). */
  readonly keepalive?: boolean;
}

/** Saves the draft at `path` with `content` to its snapshot (or deletes an empty one). */
export async function saveDraftSnapshot(path: string, content: string, options: SaveDraftOptions = {}): Promise<void> {
  if (!useOpenFilesStore.getState().openFiles.includes(path)) return;
  const entry = useVirtualDocumentsStore.getState().getEntry(path);
  if (entry === undefined) return;
  const input = draftSnapshotInput(path, content);
  try {
    if (input === null) await draftSnapshots.delete(path);
    else if (options.keepalive === true) await draftSnapshots.upsertKeepalive(input);
    else await draftSnapshots.upsert(input);
  } catch (error) {
    console.debug('[draftAutosave] draft snapshot write failed:', error);
  }
}

/** The text of a draft that is not (or no longer) the current document. */
function draftText(path: string, lastSeen: string | null): string {
  const snapshot = useTabSnapshotsStore.getState().getSnapshot(path)?.content;
  if (snapshot !== null && snapshot !== undefined) return snapshot;
  if (lastSeen !== null) return lastSeen;
  return useVirtualDocumentsStore.getState().getEntry(path)?.initialContent ?? '';
}

class DraftAutosave {
  private m_tracked: string | null = null;
  private m_lastContent: string | null = null;
  private m_timer: ReturnType<typeof setTimeout> | null = null;
  private m_timerPath: string | null = null;
  private m_stop: (() => void) | null = null;

  /** Starts following the current document; answers the stop function. */
  start(): () => void {
    this.m_stop?.();
    const store = useCurrentDocumentStore;
    this.follow(store.getState().filePath, store.getState().content, true);
    const unsubscribe = store.subscribe((state, previous) => {
      if (state.filePath !== previous.filePath) this.follow(state.filePath, state.content, true);
      // The path first: the text of a file tab is not read into a string on each keystroke.
      else if (isVirtualPath(state.filePath) && state.contentSource !== previous.contentSource && state.content !== previous.content) this.follow(state.filePath, state.content, false);
    });
    this.m_stop = () => {
      unsubscribe();
      this.clearTimer();
      this.m_stop = null;
    };
    return this.m_stop;
  }

  private follow(path: string | null, content: string, pathChanged: boolean): void {
    if (pathChanged) {
      const previous = this.m_tracked;
      if (previous !== null && previous !== path) {
        if (this.m_timerPath === previous) this.clearTimer();
        void saveDraftSnapshot(previous, draftText(previous, this.m_lastContent));
      }
      this.m_tracked = isVirtualPath(path) ? path : null;
      this.m_lastContent = this.m_tracked !== null ? content : null;
      return;
    }
    if (path === null || !isVirtualPath(path)) return;
    this.m_tracked = path;
    this.m_lastContent = content;
    this.schedule(path, DRAFT_CONTENT_DELAY_MS);
  }

  private schedule(path: string, delay: number): void {
    this.clearTimer();
    this.m_timerPath = path;
    this.m_timer = setTimeout(() => {
      this.m_timer = null;
      this.m_timerPath = null;
      if (useCurrentDocumentStore.getState().filePath !== path) return;
      void saveDraftSnapshot(path, this.currentText(path));
    }, delay);
  }

  private currentText(path: string): string {
    const current = useCurrentDocumentStore.getState();
    if (current.filePath === path && current.loaded) return current.content;
    return draftText(path, this.m_tracked === path ? this.m_lastContent : null);
  }

  private clearTimer(): void {
    if (this.m_timer !== null) clearTimeout(this.m_timer);
    this.m_timer = null;
    this.m_timerPath = null;
  }

  /** The draft's title or metadata changed (the properties panel). */
  notifyMetaChange(path: string): void {
    if (!isVirtualPath(path)) return;
    this.schedule(path, DRAFT_META_DELAY_MS);
  }

  /** Whether a save of some draft is waiting for its timer. */
  hasPendingSave(): boolean {
    return this.m_timer !== null;
  }

  /** Saves the current draft at once; resolves when the write has ended. */
  async flush(options: SaveDraftOptions = {}): Promise<void> {
    this.clearTimer();
    const path = this.m_tracked;
    if (path === null) return;
    await saveDraftSnapshot(path, this.currentText(path), options);
  }

  /** Drops the pending save of `path`. */
  cancel(path: string): void {
    if (this.m_timerPath === path) this.clearTimer();
  }
}

export const draftAutosave = new DraftAutosave();
