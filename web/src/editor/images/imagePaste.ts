// Pasting pictures: each is saved next to the document in "assets" under a stamped name and its image
// line inserted; a document without a file yet is warned about, and a failure inserts nothing.

import { toast } from 'sonner';
import type { EditorView } from '@codemirror/view';
import { createFolder, fileExists, saveBinaryFile } from '../../ipc/files';
import { findOwningRoot, parentFolder, pathRelativeToRoot } from '../../files/roots';
import { useWorkspaceRootsStore } from '../../stores/workspaceRootsStore';
import { hostPathFacet } from '../hostPathFacet';
import { imageMarkdown, PASTE_EXTENSIONS, pastedFileName, pasteStamp } from './imageReference';
import { insertImageLines } from './imageInsert';

export const SAVE_FIRST = 'Save the document first, then paste the image again.';
export const OUTSIDE_ROOTS = 'The document is outside every workspace root';
export const PASTE_FAILED = 'Could not save pasted image: ';

async function saveOne(hostPath: string, file: File): Promise<string> {
  const store = useWorkspaceRootsStore.getState();
  if (!store.loaded) await store.refreshRoots();
  const roots = useWorkspaceRootsStore.getState().roots.map((root) => root.path);
  const root = findOwningRoot(hostPath, roots);
  if (root === null) throw new Error(OUTSIDE_ROOTS);
  const folder = `${parentFolder(hostPath).replace(/\/+$/, '')}/assets`;
  await createFolder(root, pathRelativeToRoot(folder, root));
  const extension = PASTE_EXTENSIONS[file.type]!;
  const stamp = pasteStamp(new Date());
  let attempt = 1;
  while (await fileExists(`${folder}/${pastedFileName(stamp, extension, attempt)}`)) attempt += 1;
  const name = pastedFileName(stamp, extension, attempt);
  await saveBinaryFile(`${folder}/${name}`, new Uint8Array(await file.arrayBuffer()));
  return imageMarkdown(`assets/${name}`, '');
}

/** Saves the pictures one after another; answers their image lines, or throws on the first failure. */
export async function savePastedPictures(hostPath: string, files: readonly File[]): Promise<string[]> {
  const lines: string[] = [];
  for (const file of files) lines.push(await saveOne(hostPath, file));
  return lines;
}

/** The paste handler: consumes pastes that hold pictures. */
export function handlePaste(event: ClipboardEvent, view: EditorView): boolean {
  const files = Array.from(event.clipboardData?.files ?? []).filter((file) => file.type in PASTE_EXTENSIONS);
  if (files.length === 0) return false;
  event.preventDefault();
  const hostPath = view.state.facet(hostPathFacet);
  if (hostPath === null || hostPath.includes('://')) {
    toast.warning(SAVE_FIRST);
    return true;
  }
  savePastedPictures(hostPath, files).then(
    (lines) => {
      if (view.dom.isConnected) view.dispatch(insertImageLines(view.state, lines));
    },
    (error: unknown) => toast.error(`${PASTE_FAILED}${error instanceof Error ? error.message : String(error)}`),
  );
  return true;
}
