// A back end for tests of the saving code: document files kept in a map with a modification
// counter, the id commands, draft snapshots and the session-restore marker, each recorded.

import { installFakeBackend, type FakeHandler } from '../ipc/testing';

export interface FakeDisk {
  readonly files: Map<string, string>;
  readonly drafts: Map<string, Record<string, unknown>>;
  readonly calls: { command: string; args: unknown }[];
  /** Changes a file as another program would (its modification time moves). */
  writeExternally(path: string, text: string): void;
  count(command: string): number;
}

export function installFakeDisk(initial: Record<string, string> = {}, extra: Record<string, FakeHandler> = {}): FakeDisk {
  const files = new Map(Object.entries(initial));
  const modified = new Map<string, number>();
  const drafts = new Map<string, Record<string, unknown>>();
  let clock = 1;
  const touch = (path: string) => modified.set(path, ++clock);
  for (const path of files.keys()) touch(path);
  const arg = (args: unknown, key: string) => (args as Record<string, unknown>)[key];
  const handlers: Record<string, FakeHandler> = {
    get_file_info: (args) => {
      const path = String(arg(args, 'path'));
      if (!files.has(path)) throw new Error(`File does not exist: ${path}`);
      return { modifiedAt: modified.get(path) };
    },
    read_document_file: (args) => {
      const path = String(arg(args, 'filePath'));
      const text = files.get(path);
      if (text === undefined) throw new Error(`No such file: ${path}`);
      return text;
    },
    save_document_file: (args) => {
      const path = String(arg(args, 'filePath'));
      if (path.startsWith('/outside/')) throw new Error(`Refusing to write to a path outside the workspace: ${path}. Use Save As.`);
      files.set(path, String(arg(args, 'content')));
      touch(path);
      return null;
    },
    index_file: () => ({}),
    notify_document_saved: () => null,
    peek_or_generate_document_id: (args) => {
      const text = files.get(String(arg(args, 'filePath'))) ?? '';
      const match = /^id: (.+)$/m.exec(text);
      return match !== null ? { id: match[1], ephemeral: false } : { id: 'doc_aaaaaaaaaaaa', ephemeral: true };
    },
    commit_document_id: (args) => {
      const path = String(arg(args, 'filePath'));
      const text = files.get(path) ?? '';
      const existing = /^id: (.+)$/m.exec(text);
      if (existing !== null) return { id: existing[1], diskIdChanged: existing[1] !== arg(args, 'candidateId') };
      files.set(path, `---\nid: ${String(arg(args, 'candidateId'))}\n---\n${text}`);
      touch(path);
      return { id: arg(args, 'candidateId'), diskIdChanged: false };
    },
    rekey_chat_messages: () => null,
    list_indexed_documents: () => [],
    draft_snapshot_upsert: (args) => {
      const input = arg(args, 'input') as Record<string, unknown>;
      drafts.set(String(input.virtualPath), input);
      return null;
    },
    draft_snapshot_delete: (args) => {
      drafts.delete(String(arg(args, 'virtualPath')));
      return null;
    },
    draft_snapshot_mark_closed: () => null,
    draft_snapshot_list: () => [...drafts.values()],
    discard_ephemeral_document: () => null,
    list_workspace_roots: () => [{ path: '/w', indexing: true }],
    ...extra,
  };
  const { calls } = installFakeBackend(handlers);
  return {
    files,
    drafts,
    calls,
    writeExternally: (path, text) => {
      files.set(path, text);
      touch(path);
    },
    count: (command) => calls.filter((call) => call.command === command).length,
  };
}
