// The Explorer's tree of one workspace root, built from the root's scans: folders from the folder
// list, files placed in their folder by their path below the root, unsaved documents in their target
// folder, every level sorted. Paths compare exactly and only "/" separates folders: a backslash is an
// ordinary character of a file name on this system.

import { isDocumentPath, isPlaybookPath, lastSegment } from './fileKinds';
import { isPathUnderRoot, pathRelativeToRoot } from './roots';

export type IndexStatus = 'not-indexed' | 'pending' | 'indexed' | 'embedded' | 'error';

export interface TreeNode {
  readonly name: string;
  readonly path: string;
  readonly type: 'folder' | 'file';
  /** Folders only: the folders and files inside, sorted. */
  readonly children: readonly TreeNode[];
  readonly indexStatus?: IndexStatus;
  readonly modifiedAt?: string;
  /** Set for an unsaved document shown in its target folder. */
  readonly draftPath?: string;
  /** The folder an unsaved document will be saved into. */
  readonly targetFolder?: string;
}

export interface ScannedFile {
  readonly path: string;
  readonly modifiedAt?: string;
}

/** What the tree of a root is built from. */
export interface RootScan {
  readonly root: string;
  readonly files: readonly ScannedFile[];
  /** Folder paths relative to the root. */
  readonly folders: readonly string[];
  readonly unavailable: boolean;
}

export interface IndexedRow {
  readonly filePath: string;
  readonly indexStatus?: unknown;
  readonly embedStatus?: unknown;
}

export interface DraftInFolder {
  readonly path: string;
  /** The title with its extension, as the tab shows it. */
  readonly label: string;
  readonly targetFolder: string;
}

export interface IndexContext {
  readonly indexingEnabled: boolean;
  readonly rootIndexing: boolean;
  /** The indexed documents by file path. */
  readonly rows: ReadonlyMap<string, IndexedRow>;
}

/** The index state of a file for its badge. */
export function indexStatusFor(path: string, context: IndexContext): IndexStatus {
  if (!context.indexingEnabled || !context.rootIndexing || isPlaybookPath(path)) return 'not-indexed';
  const row = context.rows.get(path);
  if (row === undefined) return 'pending';
  if (row.embedStatus === 'embedded') return 'embedded';
  if (row.indexStatus === 'indexed') return 'indexed';
  if (row.indexStatus === 'error') return 'error';
  return 'pending';
}

/** Whether a file shows an index badge: a text document (md, txt, markdown) on disk. */
export function showsIndexBadge(path: string): boolean {
  return !path.includes('://') && isDocumentPath(path);
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

/** The order of one level: ".config" last, folders before files, then names in locale order. */
export function compareNodes(a: TreeNode, b: TreeNode): number {
  const aConfig = a.type === 'folder' && a.name === '.config';
  const bConfig = b.type === 'folder' && b.name === '.config';
  if (aConfig !== bConfig) return aConfig ? 1 : -1;
  if (a.type !== b.type) return a.type === 'folder' ? -1 : 1;
  const byName = collator.compare(a.name, b.name);
  return byName !== 0 ? byName : a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

interface MutableFolder {
  name: string;
  path: string;
  folders: Map<string, MutableFolder>;
  files: TreeNode[];
}

function joinPath(base: string, name: string): string {
  return base.endsWith('/') ? `${base}${name}` : `${base}/${name}`;
}

function folderAt(top: MutableFolder, segments: readonly string[]): MutableFolder {
  let current = top;
  for (const segment of segments) {
    let next = current.folders.get(segment);
    if (next === undefined) {
      next = { name: segment, path: joinPath(current.path, segment), folders: new Map(), files: [] };
      current.folders.set(segment, next);
    }
    current = next;
  }
  return current;
}

function freeze(folder: MutableFolder): TreeNode[] {
  const nodes: TreeNode[] = [
    ...[...folder.folders.values()].map((child): TreeNode => ({ name: child.name, path: child.path, type: 'folder', children: freeze(child) })),
    ...folder.files,
  ];
  return nodes.sort(compareNodes);
}

export interface BuildOptions {
  readonly index: IndexContext;
  readonly drafts?: readonly DraftInFolder[];
  /** Source files that have a converted Markdown copy: hidden, since the copy is shown. */
  readonly hiddenSources?: ReadonlySet<string>;
  readonly warn?: (message: string, path: string) => void;
}

/** The sorted top level of the root's tree. */
export function buildRootTree(scan: RootScan, options: BuildOptions): TreeNode[] {
  const top: MutableFolder = { name: lastSegment(scan.root), path: scan.root, folders: new Map(), files: [] };
  for (const folder of scan.folders) {
    const segments = folder.split('/').filter((segment) => segment !== '');
    if (segments.length > 0) folderAt(top, segments);
  }
  for (const file of scan.files) {
    if (options.hiddenSources?.has(file.path) === true) continue;
    const relative = isPathUnderRoot(file.path, scan.root) ? pathRelativeToRoot(file.path, scan.root) : '';
    if (relative === '') {
      (options.warn ?? console.warn)('[FileTree] No relative path for file:', file.path);
      continue;
    }
    const segments = relative.split('/');
    const name = segments.pop()!;
    const node: TreeNode = {
      name,
      path: file.path,
      type: 'file',
      children: [],
      indexStatus: indexStatusFor(file.path, options.index),
      ...(file.modifiedAt !== undefined ? { modifiedAt: file.modifiedAt } : {}),
    };
    folderAt(top, segments.filter((segment) => segment !== '')).files.push(node);
  }
  for (const draft of options.drafts ?? []) {
    if (draft.targetFolder === '' || !isPathUnderRoot(draft.targetFolder, scan.root)) continue;
    const relative = pathRelativeToRoot(draft.targetFolder, scan.root);
    const segments = relative.split('/').filter((segment) => segment !== '');
    folderAt(top, segments).files.push({ name: draft.label, path: draft.path, type: 'file', children: [], indexStatus: 'not-indexed', draftPath: draft.path, targetFolder: draft.targetFolder });
  }
  return freeze(top);
}

/** The number of files directly inside a folder. */
export function directFileCount(node: TreeNode): number {
  return node.children.reduce((count, child) => count + (child.type === 'file' ? 1 : 0), 0);
}

/** Every folder of the tree, depth first. */
export function* walkFolders(nodes: readonly TreeNode[]): Generator<TreeNode> {
  for (const node of nodes) {
    if (node.type !== 'folder') continue;
    yield node;
    yield* walkFolders(node.children);
  }
}

/** The folders from the root down to the folder holding `path` (the root itself excluded). */
export function ancestorFolders(path: string, root: string): string[] {
  if (!isPathUnderRoot(path, root) || path === root) return [];
  const segments = pathRelativeToRoot(path, root).split('/').filter((segment) => segment !== '');
  segments.pop();
  const folders: string[] = [];
  let current = root;
  for (const segment of segments) {
    current = joinPath(current, segment);
    folders.push(current);
  }
  return folders;
}

/** The source pairs answer (`[[source, markdown], …]`) as a map. */
export function sourcePairsFromAnswer(answer: unknown): Map<string, string> {
  const pairs = new Map<string, string>();
  if (!Array.isArray(answer)) return pairs;
  for (const pair of answer) {
    if (Array.isArray(pair) && typeof pair[0] === 'string' && typeof pair[1] === 'string') pairs.set(pair[0], pair[1]);
  }
  return pairs;
}

/** The answer of a file scan as files; entries without a path are dropped. */
export function filesFromAnswer(answer: unknown): ScannedFile[] {
  if (!Array.isArray(answer)) return [];
  const files: ScannedFile[] = [];
  for (const entry of answer) {
    if (entry === null || typeof entry !== 'object') continue;
    const record = entry as { path?: unknown; modifiedAt?: unknown };
    if (typeof record.path !== 'string' || record.path === '') continue;
    files.push(typeof record.modifiedAt === 'string' ? { path: record.path, modifiedAt: record.modifiedAt } : { path: record.path });
  }
  return files;
}

/** The answer of a folder scan as relative folder paths. */
export function foldersFromAnswer(answer: unknown): string[] {
  return Array.isArray(answer) ? answer.filter((item): item is string => typeof item === 'string' && item !== '') : [];
}
