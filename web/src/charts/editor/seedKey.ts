// The key a document's chart colours are seeded from: its id. A draft's session id is its draft
// path, but its front matter already holds the id its file will carry once saved; seeding from that
// id keeps a chart's colours through the first save.

import { frontmatterRecord } from '../../files/frontmatter';
import { useVirtualDocumentsStore, VIRTUAL_PREFIX } from '../../stores/virtualDocumentsStore';

export function chartSeedKey(sessionId: string | null): string | null {
  if (sessionId === null || !sessionId.startsWith(VIRTUAL_PREFIX)) return sessionId;
  const draft = useVirtualDocumentsStore.getState().getEntry(sessionId);
  if (draft === undefined) return sessionId;
  const id = frontmatterRecord(draft.frontmatter)['id']?.trim();
  return id ? id : sessionId;
}
