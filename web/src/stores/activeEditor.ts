// The editor mounted for the active tab, as the rest of the page reaches it: Save of the active tab,
// the close flows and the top bar go through this handle.

import type { EditorView } from '@codemirror/view';
import type { UserContextSnapshot } from './userContextStore';
import type { Mutation } from './mutation';

/** What an export of the document shown needs. */
export interface ExportSource {
  readonly content: string;
  /** The document's front matter with its fences (the editor shows only the body), or null. */
  readonly frontmatter: string | null;
  readonly filePath: string;
  readonly documentId: string | null;
  readonly renderMermaid: boolean;
  readonly proseFont: string | null;
  readonly proseFontFamily: string | null;
}

export interface EditorHandle {
  readonly path: string;
  save(): Promise<void>;
  /** Saves after a review of staged edits, only when the user has no unsaved edits of their own. */
  saveReviewed(): Promise<void>;
  reload(): Promise<void>;
  reloadFrontmatter(): Promise<void>;
  /** The whole text shown. */
  getDocText(): string;
  undo(): boolean;
  redo(): boolean;
  focus(): void;
  /** Appends text after the document's end, as its own paragraph. */
  appendContent(text: string): void;
  /** Replaces the whole text without an undo entry. */
  setContent(text: string): void;
  /** The editor view, or none while it is being created. */
  getView(): EditorView | null;
  /** The whole text shown (none before the view exists). */
  getContent(): string | null;
  getExportSource(): ExportSource;
  /** Resolves text mutations against the text and applies them at once. */
  applyMutations(mutations: readonly Mutation[]): void;
  /** Where the user is in the document now. */
  getUserContext(): UserContextSnapshot;
  /** The AI action of a marker: what a click on it does (its finding card, the instruction input or its fixes). */
  openAiAction(markerId: string): void;
  setHoveredMarker(markerId: string | null): void;
  openFindingCard(markerId: string): void;
}

let active: EditorHandle | null = null;

export function setActiveEditor(handle: EditorHandle): void {
  active = handle;
}

/** Clears the handle when it is still the active one. */
export function clearActiveEditor(handle: EditorHandle): void {
  if (active === handle) active = null;
}

/** The active editor, when it shows `path` (any path when none is given). */
export function getActiveEditor(path?: string | null): EditorHandle | null {
  if (active === null) return null;
  if (path !== undefined && path !== null && active.path !== path) return null;
  return active;
}
