import { afterEach, describe, expect, it } from 'vitest';
import * as api from './api';
import * as files from './files';
import * as chatHistory from './chatHistory';
import { COMMAND_TABLE } from './commands';
import { setIpcClient } from './client';
import { installFakeBackend } from './testing';

const table = new Map<string, readonly string[]>(COMMAND_TABLE.map((row) => [row.name, row.args]));

type AnyFunction = (...args: unknown[]) => unknown;

function wrappers(): [string, AnyFunction][] {
  const found: [string, AnyFunction][] = [];
  const visit = (prefix: string, value: unknown) => {
    if (typeof value === 'function') {
      if (!/\.on[A-Z]/.test(prefix) && !prefix.startsWith('bytesFromJson')) found.push([prefix, value as AnyFunction]);
      return;
    }
    if (value !== null && typeof value === 'object') {
      for (const [key, inner] of Object.entries(value)) visit(prefix === '' ? key : `${prefix}.${key}`, inner);
    }
  };
  visit('', { ...api, ...files, ...chatHistory });
  return found;
}

afterEach(() => setIpcClient(null));

describe('wrappers against the command table', () => {
  it('every wrapper names a command of the table and sends only its keys', async () => {
    const { calls } = installFakeBackend(new Proxy({}, { get: () => () => null }));
    const list = wrappers();
    expect(list.length).toBeGreaterThan(200);
    for (const [name, wrapper] of list) {
      const before = calls.length;
      for (const dummies of [['x', 'x', 'x', 'x'], ['x']]) {
        if (calls.length > before) break;
        await (async () => wrapper(...dummies))().catch(() => undefined);
      }
      const call = calls[before];
      expect(call, `${name} made no call`).toBeDefined();
      const keys = table.get(call!.command);
      expect(keys, `${name} calls unknown ${call!.command}`).toBeDefined();
      // The raw-body commands are checked on their own below.
      if (call!.command !== 'save_chat_attachment' && call!.command !== 'write_filled_output') {
        // Bytes go beside the JSON arguments, in a body of their own kind.
        expect(call!.headers['content-type'], `${name} content type`).toBe(call!.bytes === undefined ? 'application/json' : 'application/octet-stream');
        for (const key of Object.keys(call!.args as object)) {
          expect(keys, `${name} sends ${key} to ${call!.command}`).toContain(key);
        }
      }
    }
  });

  it('the table has the 226 commands with unique names', () => {
    expect(COMMAND_TABLE).toHaveLength(226);
    expect(new Set(COMMAND_TABLE.map((row) => row.name)).size).toBe(226);
    expect(COMMAND_TABLE.filter((row) => row.mode === 'sync')).toHaveLength(63);
  });
});

describe('argument shapes', () => {
  it('chatDocumentWithTools leaves out absent keys and an empty attachment list', async () => {
    const { calls } = installFakeBackend({ chat_document_with_tools: () => null });
    await api.llm.chatDocumentWithTools({ provider: 'Local', documentId: 'd', message: 'm', attachments: [] });
    expect(calls[0]?.args).toEqual({ provider: 'Local', documentId: 'd', message: 'm' });
    await api.llm.chatDocumentWithTools({ provider: 'Local', documentId: 'd', message: 'm', attachments: [{ id: 'a' }], model: 'x' });
    expect(calls[1]?.args).toEqual({ provider: 'Local', documentId: 'd', message: 'm', model: 'x', attachments: [{ id: 'a' }] });
  });

  it('dialogs send absent options as null, filters as pairs, and a cancel as null', async () => {
    const { calls } = installFakeBackend({ pick_save_path: () => undefined, pick_open_path: () => '/a.md' });
    await expect(files.pickSavePath('save_as')).resolves.toBeNull();
    expect(calls[0]?.args).toEqual({ kind: 'save_as', defaultName: null, defaultDir: null, filters: null });
    await expect(files.pickOpenPath('document', undefined, [['Markdown', ['md', 'markdown']]])).resolves.toBe('/a.md');
    expect(calls[1]?.args).toEqual({ kind: 'document', defaultDir: null, filters: [['Markdown', ['md', 'markdown']]] });
  });

  it('bytes go out beside their arguments and come back as the body, as they are', async () => {
    const { calls } = installFakeBackend({ save_binary_file: () => null, read_binary_file: () => new Uint8Array([1, 2, 255]) });
    await files.saveBinaryFile('/a.png', new Uint8Array([9, 8, 0, 255]));
    expect(calls[0]?.headers['content-type']).toBe('application/octet-stream');
    expect(calls[0]?.args).toEqual({ filePath: '/a.png' });
    expect(calls[0]?.bytes).toEqual(new Uint8Array([9, 8, 0, 255]));
    await expect(files.readBinaryFile('/a.png')).resolves.toEqual(new Uint8Array([1, 2, 255]));
  });

  it('the pictures of a PDF export go beside its arguments, as they are, each naming its size', async () => {
    const head = new TextEncoder().encode('{"warnings":["U+F0B7 shows as a box"]}\n');
    const { calls } = installFakeBackend({ export_to_pdf: () => new Uint8Array([...head, 37, 80]) });
    const png = new Uint8Array([137, 80, 78, 71, 0, 255]);
    const jpeg = new Uint8Array([255, 216, 255]);
    const images = [
      { id: 'a'.repeat(24), mime: 'image/png', bytes: png },
      { id: 'b'.repeat(24), mime: 'image/jpeg', bytes: jpeg },
    ];
    const exported = await api.exportApi.toPdf({ content: '# T', title: 'T', includeMetadata: false, images });
    // The answer's head line carries the warnings; the PDF follows it.
    expect(exported.pdf).toEqual(new Uint8Array([37, 80]));
    expect(exported.warnings).toEqual(['U+F0B7 shows as a box']);
    expect(calls[0]?.args).toEqual({
      content: '# T',
      title: 'T',
      includeMetadata: false,
      images: [
        { id: 'a'.repeat(24), mime: 'image/png', size: 6 },
        { id: 'b'.repeat(24), mime: 'image/jpeg', size: 3 },
      ],
    });
    expect(calls[0]?.bytes).toEqual(new Uint8Array([...png, ...jpeg]));
    // Without pictures the arguments go as JSON alone.
    await api.exportApi.toPdf({ content: '# T', title: 'T', includeMetadata: false });
    expect(calls[1]?.headers['content-type']).toBe('application/json');
  });

  it('a byte answer of another shape is a failure, not an empty file', async () => {
    installFakeBackend({ read_binary_file: () => ({ data: 'abc' }) });
    await expect(files.readBinaryFile('/a.png')).rejects.toThrow('The answer is not a list of bytes.');
  });

  it('filled output goes as the raw body with its folder and name percent-encoded in headers', async () => {
    const { calls } = installFakeBackend({ write_filled_output: () => ({ createdPath: '/w/a.pdf', filename: 'a.pdf' }) });
    await api.placeholders.writeOutput('/w/Dossiers ł', 'Offer — a%b.pdf', new Uint8Array([37, 80, 68, 70]));
    expect(calls[0]?.headers).toMatchObject({
      'content-type': 'application/octet-stream',
      'x-output-directory': '%2Fw%2FDossiers%20%C5%82',
      'x-output-filename': 'Offer%20%E2%80%94%20a%25b.pdf',
    });
    expect(calls[0]?.args).toEqual(new Uint8Array([37, 80, 68, 70]));
  });

  it('chat attachments go as the raw body with their type header', async () => {
    const { calls } = installFakeBackend({ save_chat_attachment: () => ({ id: 'att' }) });
    await chatHistory.saveChatAttachment(new Uint8Array([1, 2, 3]), 'image/png');
    expect(calls[0]?.headers).toMatchObject({ 'content-type': 'application/octet-stream', 'x-attachment-mime': 'image/png' });
    expect(calls[0]?.args).toEqual(new Uint8Array([1, 2, 3]));
  });

  it('an empty batch of chat messages sends nothing', async () => {
    const { calls } = installFakeBackend({ save_chat_messages_batch: () => null });
    await chatHistory.saveChatMessagesBatch([]);
    expect(calls).toHaveLength(0);
  });

  it('the local estimate sends a tokenizer sample only for the local provider', async () => {
    const { calls } = installFakeBackend({ estimate_ostrel_execution: () => null });
    await api.ostrels.estimateExecution({ ostrelId: 'o', contentBytes: 3, stepsCount: 1, provider: 'local', content: 'abc' });
    await api.ostrels.estimateExecution({ ostrelId: 'o', contentBytes: 3, stepsCount: 1, provider: 'cloud', content: 'abc' });
    expect(calls[0]?.args).toMatchObject({ contentSample: 'abc' });
    expect(calls[1]?.args).not.toHaveProperty('contentSample');
  });

  it('a missing command rejects with the back end text', async () => {
    installFakeBackend({});
    await expect(api.system.getInstallLocationIssue()).rejects.toThrow('Command get_install_location_issue not found');
  });
});
