// Records the page reads from the back end where the page's own code depends on their shape. Keys are
// as the back end sends them.

/** Extension lists without dots. */
export interface SupportedExtensions {
  readonly prose?: readonly string[];
  readonly import?: readonly string[];
  readonly data?: readonly string[];
  readonly code?: readonly string[];
  readonly all?: readonly string[];
}

export interface WorkspaceRoot {
  readonly path: string;
  readonly indexing?: boolean;
}

/** The answer of the workspace-folder dialog and of adding a root; `warning` is shown as a toast. */
export interface PickWorkspaceRootResult {
  readonly path?: string;
  readonly root?: WorkspaceRoot;
  readonly warning?: string | null;
  readonly [key: string]: unknown;
}

/** Set when the settings file could not be read and a backup was kept. */
export interface ConfigRecoveryState {
  readonly backup_path: string;
  readonly salvageable_roots: number;
  readonly error?: string | null;
}

export interface ConfigRestoreResult {
  /** The roots restored from the backup. */
  readonly roots?: readonly unknown[];
  readonly dropped_roots?: readonly string[];
  readonly dropped_keys?: readonly string[];
  readonly warning?: string | null;
}

export interface DraftSnapshot {
  readonly virtualPath: string;
  readonly [key: string]: unknown;
}

export interface IndexedDocumentRow {
  readonly id: string;
  readonly filePath: string;
  readonly fileName?: string;
  readonly title?: string | null;
  readonly [key: string]: unknown;
}

export interface FileInfo {
  readonly [key: string]: unknown;
}

/** A dialog filter: its name and its extensions without dots ("*" for all files). */
export type DialogFilter = readonly [name: string, extensions: readonly string[]];
