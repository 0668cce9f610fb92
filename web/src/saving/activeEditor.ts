// The editor mounted for the active tab, as the rest of the page reaches it: Save of the active tab,
// the close flows and the top bar go through this handle.

export interface EditorHandle {
  readonly path: string;
  save(): Promise<void>;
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
