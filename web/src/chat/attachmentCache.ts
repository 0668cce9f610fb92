// Object URLs of stored chat images, most recently used last, at most 32. A second request for an
// image still being read shares the first read. A URL pushed out by the limit is released 30 s
// later, so an image still on screen keeps working meanwhile.

import { readChatAttachment } from '../ipc/chatHistory';
import type { ChatAttachmentMeta } from './types';

export const CACHE_LIMIT = 32;
export const RELEASE_DELAY_MS = 30_000;

export function createAttachmentCache(read: (id: string, mime: string) => Promise<Uint8Array> = readChatAttachment) {
  const urls = new Map<string, string>();
  const reading = new Map<string, Promise<string>>();

  const touch = (id: string, url: string) => {
    urls.delete(id);
    urls.set(id, url);
    while (urls.size > CACHE_LIMIT) {
      const [oldest, oldUrl] = urls.entries().next().value as [string, string];
      urls.delete(oldest);
      setTimeout(() => URL.revokeObjectURL(oldUrl), RELEASE_DELAY_MS);
    }
  };

  return {
    get(meta: Pick<ChatAttachmentMeta, 'id' | 'mime'>): Promise<string> {
      const known = urls.get(meta.id);
      if (known !== undefined) {
        touch(meta.id, known);
        return Promise.resolve(known);
      }
      const running = reading.get(meta.id);
      if (running !== undefined) return running;
      const started = read(meta.id, meta.mime)
        .then((bytes) => {
          const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: meta.mime }));
          touch(meta.id, url);
          return url;
        })
        .finally(() => reading.delete(meta.id));
      reading.set(meta.id, started);
      return started;
    },
    invalidate(id: string): void {
      const url = urls.get(id);
      urls.delete(id);
      if (url !== undefined) URL.revokeObjectURL(url);
    },
    clear(): void {
      for (const url of urls.values()) URL.revokeObjectURL(url);
      urls.clear();
    },
    size: () => urls.size,
  };
}

export const attachmentCache = createAttachmentCache();
