// Saving a tab that is not in the editor, from the text its snapshot holds: the file's current front
// matter is kept and the text becomes its body.

import { indexFile, readFile, saveFile } from '../ipc/files';
import { combineFrontmatter, extractFrontmatter } from '../files/frontmatter';
import { isDocumentPath } from '../files/fileKinds';
import { FILE_CHANGED_ERROR } from './fileChangedError';

/**
 * Writes `text` as the body of the file at `path` under its current front matter, then indexes a
 * document. With `savedBody` (the body the text was edited from), a file whose body another program
 * changed meanwhile is not overwritten: the call fails and the tab keeps its text.
 */
export async function saveFromSnapshot(path: string, text: string, savedBody?: string): Promise<void> {
  let frontmatter: string | null = null;
  let diskBody: string | null = null;
  try {
    const split = extractFrontmatter(await readFile(path));
    frontmatter = split.frontmatter;
    diskBody = split.body;
  } catch {
    // A file that is gone or unreadable is written with the text alone.
  }
  if (savedBody !== undefined && diskBody !== null && diskBody !== savedBody && diskBody !== text) {
    throw new Error(FILE_CHANGED_ERROR);
  }
  await saveFile(path, combineFrontmatter(frontmatter, text));
  if (isDocumentPath(path)) {
    await indexFile(path, true).catch((error: unknown) => console.warn('[saveFromSnapshot] index after save failed:', error));
  }
}
