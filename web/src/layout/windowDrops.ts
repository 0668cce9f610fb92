// What happens when files or folders from outside are dropped on the window. Folders become
// workspace roots; files dropped on the Explorer are copied into the folder under the pointer (a
// dropped document is copied rather than moved, so a file dragged from another folder or a removable
// disk stays where it was); images dropped on the editor are copied beside the open document; files
// dropped anywhere else are opened. One failing file never stops the others.

import { errorText } from '../ipc/answer';
import { extensionOf, isDocumentPath, isImageFile, isImportableFile, isVirtualPath, lastSegment } from '../files/fileKinds';
import { findOwningRoot, isPathUnderRoot, parentFolder } from '../files/roots';
import type { DropZone } from './dragPreview';
import { isConversionCancelled } from '../conversion/api';

export interface DropToasts {
  success(message: string): void;
  info(message: string): void;
  warning(message: string): void;
  error(message: string): void;
}

export interface DropServices {
  checkPathsAreDirectories(paths: string[]): Promise<boolean[]>;
  addWorkspaceRoot(path: string): Promise<{ warning?: string | null } | null | unknown>;
  listWorkspaceRoots(): Promise<string[]>;
  copyExternalFile(sourcePath: string, targetRoot: string, targetFolder: string): Promise<string>;
  /** Converts a foreign document into a draft to be saved into `targetFolder`; resolves to the draft's path and label. */
  importAsDraft(sourcePath: string, targetFolder: string): Promise<{ path: string; label: string }>;
  indexFile(filePath: string, mintIfMissing: boolean): Promise<unknown>;
  refetchDocuments(): void;
  refreshExplorer(newRoot: string | null): void;
  openPath(path: string): void;
  /** The active tab path, or null. */
  activePath(): string | null;
  /** Tells the editor of `hostPath` to insert the images; answers whether one did. */
  insertImages(hostPath: string, srcs: string[]): boolean;
  toasts: DropToasts;
}

/** Text files the Explorer takes in besides documents, by extension or by name. */
const TEXT_EXTENSIONS = new Set(['csv', 'tsv', 'json', 'yaml', 'yml', 'toml', 'xml', 'html', 'htm', 'css', 'js', 'ts', 'py', 'sh', 'log', 'ini', 'cfg', 'conf', 'tex', 'rst', 'org', 'adoc']);
const TEXT_NAMES = new Set(['readme', 'makefile', 'license', 'dockerfile', 'changelog', 'authors', 'contributing']);

export function isTextOrDocumentFile(path: string): boolean {
  const extension = extensionOf(path);
  if (isDocumentPath(path) || isImportableFile(path)) return true;
  if (extension !== null && TEXT_EXTENSIONS.has(extension)) return true;
  return extension === null && TEXT_NAMES.has(lastSegment(path).toLowerCase());
}

function warningOf(answer: unknown): string | null {
  if (answer === null || typeof answer !== 'object') return null;
  const warning = (answer as { warning?: unknown }).warning;
  return typeof warning === 'string' && warning !== '' ? warning : null;
}

/** Adds the dropped folders as roots; answers the roots that were added. */
async function addFolders(folders: string[], services: DropServices): Promise<string[]> {
  const added: string[] = [];
  for (const folder of folders) {
    try {
      const answer = await services.addWorkspaceRoot(folder);
      const warning = warningOf(answer);
      if (warning !== null) services.toasts.warning(warning);
      added.push(folder);
    } catch (error) {
      services.toasts.error(`Cannot add ${lastSegment(folder) || folder}: ${errorText(error)}`);
    }
  }
  if (added.length > 0) {
    services.refreshExplorer(added[0] ?? null);
    const first = folders[0]!;
    services.toasts.success(added.length === 1 ? `Added ${lastSegment(first) || first} as workspace root` : `Added ${added.length} folders as workspace roots`);
  }
  return added;
}

async function dropOnExplorer(files: string[], targetFolder: string | null, addedRoots: string[], services: DropServices): Promise<void> {
  const roots = await services.listWorkspaceRoots();
  if (roots.length === 0) {
    services.toasts.error('Add a workspace folder first');
    return;
  }
  let destination: string;
  if (targetFolder !== null && targetFolder !== '') {
    if (findOwningRoot(targetFolder, roots) === null) {
      services.toasts.error('Drop target is outside your workspace folders');
      return;
    }
    destination = targetFolder;
  } else if (addedRoots.length === 1) destination = addedRoots[0]!;
  else if (roots.length === 1) destination = roots[0]!;
  else {
    services.toasts.info('Drop onto a folder to choose where the file goes');
    return;
  }
  const root = findOwningRoot(destination, roots) ?? destination;
  let handled = 0;
  let lastHandled: string | null = null;
  let lastLabel = '';
  for (const file of files) {
    const name = lastSegment(file);
    if (!isImageFile(file) && !isTextOrDocumentFile(file)) {
      services.toasts.warning(`Unsupported file type: ${name}`);
      continue;
    }
    try {
      if (isImportableFile(file)) {
        const draft = await services.importAsDraft(file, destination);
        handled += 1;
        lastHandled = draft.path;
        lastLabel = draft.label;
        continue;
      }
      const copied = await services.copyExternalFile(file, root, destination);
      if (isDocumentPath(copied)) await services.indexFile(copied, true);
      handled += 1;
      lastHandled = copied;
      lastLabel = lastSegment(copied);
    } catch (error) {
      if (isConversionCancelled(error)) continue;
      console.warn(`Failed to import ${name}:`, error);
      services.toasts.error(`Failed to import ${name}`);
    }
  }
  if (handled === 0 || lastHandled === null) return;
  services.refetchDocuments();
  services.openPath(lastHandled);
  services.refreshExplorer(null);
  const folderName = lastSegment(destination) || destination;
  services.toasts.success(handled === 1 ? `Copied ${lastLabel} to ${folderName}` : `Copied ${handled} files to ${folderName}`);
}

/** Copies dropped images into "assets" beside the open Markdown document and asks its editor to insert them. */
export async function dropImagesOnEditor(images: string[], services: DropServices): Promise<void> {
  const active = services.activePath();
  const markdownOnDisk = active !== null && !isVirtualPath(active) && !active.includes('://') && isDocumentPath(active);
  if (!markdownOnDisk) {
    services.toasts.info('Open a markdown document to drop images into it');
    return;
  }
  const roots = await services.listWorkspaceRoots();
  const root = findOwningRoot(active, roots);
  if (root === null) {
    services.toasts.error('The open document is outside your workspace folders');
    return;
  }
  const assets = `${parentFolder(active)}/assets`;
  const srcs: string[] = [];
  for (const image of images) {
    try {
      const copied = await services.copyExternalFile(image, root, assets);
      srcs.push(`assets/${lastSegment(copied)}`);
    } catch (error) {
      console.warn(`Failed to copy ${image}:`, error);
      services.toasts.error(`Failed to copy ${lastSegment(image)}`);
    }
  }
  if (srcs.length === 0) return;
  if (!services.insertImages(active, srcs)) {
    services.toasts.info(srcs.length === 1 ? 'Copied the image to assets/, reopen the document to insert it' : `Copied ${srcs.length} images to assets/, reopen the document to insert them`);
  }
}

/** Handles one drop of `paths` on `zone`. */
export async function handleWindowDrop(paths: readonly string[], zone: DropZone, services: DropServices): Promise<void> {
  try {
    const flags = await services.checkPathsAreDirectories([...paths]);
    const folders = paths.filter((_, index) => flags[index] === true);
    const files = paths.filter((_, index) => flags[index] !== true);
    const added = folders.length > 0 ? await addFolders(folders, services) : [];
    if (files.length === 0) return;
    if (zone.kind === 'explorer') {
      await dropOnExplorer(files, zone.targetFolder, added, services);
      return;
    }
    const images = files.filter(isImageFile);
    if (images.length > 0) await dropImagesOnEditor(images, services);
    const other = files.find((file) => !isImageFile(file));
    if (other !== undefined) services.openPath(other);
  } catch (error) {
    console.error('Failed to handle dropped file:', error);
    services.toasts.error('Failed to handle dropped file');
  }
}

/** Drops that repeat the previous one within 100 ms are one drop reported twice. */
export class DropDeduplicator {
  private m_last: { key: string; at: number } | null = null;

  accept(paths: readonly string[], now: number): boolean {
    const key = JSON.stringify(paths);
    if (this.m_last !== null && this.m_last.key === key && now - this.m_last.at < 100) return false;
    this.m_last = { key, at: now };
    return true;
  }
}

export { isPathUnderRoot };
