// Picture files read through the back end and kept as object URLs: at most 32, the least recently
// used going first (revoked 30 s later, in case a picture still shows it); one read per path at a time.

import { readBinaryFile } from '../../ipc/files';
import { mimeTypeOf } from './imageReference';

export const MAX_IMAGE_BYTES = 25 * 1024 * 1024;
export const TOO_LARGE = 'Image exceeds the 25 MB limit';
const LIMIT = 32;
const REVOKE_AFTER_MS = 30_000;

const urls = new Map<string, string>();
const reading = new Map<string, Promise<string>>();

function remember(path: string, url: string): void {
  urls.delete(path);
  urls.set(path, url);
  while (urls.size > LIMIT) {
    const [oldestPath, oldestUrl] = urls.entries().next().value as [string, string];
    urls.delete(oldestPath);
    setTimeout(() => URL.revokeObjectURL(oldestUrl), REVOKE_AFTER_MS);
  }
}

/** The object URL of a picture file; rejects with the reason it cannot be shown. */
export function objectUrlFor(path: string, read: (path: string) => Promise<Uint8Array> = readBinaryFile): Promise<string> {
  const known = urls.get(path);
  if (known !== undefined) {
    remember(path, known);
    return Promise.resolve(known);
  }
  const pending = reading.get(path);
  if (pending !== undefined) return pending;
  const load = read(path)
    .then((bytes) => {
      if (bytes.byteLength > MAX_IMAGE_BYTES) throw new Error(TOO_LARGE);
      const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mimeTypeOf(path) }));
      remember(path, url);
      return url;
    })
    .finally(() => reading.delete(path));
  reading.set(path, load);
  return load;
}
