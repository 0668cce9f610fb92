import { describe, expect, it } from 'vitest';
import { ARGUMENTS_LENGTH_HEADER, commandPath, detectTransport, IpcClient, REFUSED_TEXT, UNREACHABLE_TEXT, withBytes, type EventSourceLike, type FetchFunction } from './transport';
import { IpcError } from './answer';

interface Recorded {
  url: string;
  init: RequestInit;
}

function stubFetch(status: number, body: string): { fetch: FetchFunction; calls: Recorded[] } {
  const calls: Recorded[] = [];
  const fetch: FetchFunction = async (url, init) => {
    calls.push({ url, init });
    return new Response(body, { status, headers: { 'content-type': 'application/json' } });
  };
  return { fetch, calls };
}

function headersOf(call: Recorded | undefined): Record<string, string> {
  return (call?.init.headers ?? {}) as Record<string, string>;
}

describe('IpcClient.invoke', () => {
  it('bridge: posts JSON with the token header and resolves with the result', async () => {
    const { fetch, calls } = stubFetch(200, '"direct"');
    const client = new IpcClient({ kind: 'bridge', token: 'tok', fetch });
    await expect(client.invoke('get_distribution_channel')).resolves.toBe('direct');
    expect(calls).toHaveLength(1);
    expect(calls[0]?.url).toBe('/ipc/get_distribution_channel');
    expect(calls[0]?.init.method).toBe('POST');
    expect(calls[0]?.init.body).toBe('{}');
    expect(headersOf(calls[0])).toEqual({ 'content-type': 'application/json', 'x-ostrel-token': 'tok' });
  });

  it('native: sends no token header', async () => {
    const { fetch, calls } = stubFetch(200, 'null');
    const client = new IpcClient({ kind: 'native', token: 'ignored', fetch });
    await client.invoke('get_setting', { key: 'theme' });
    expect(calls[0]?.init.body).toBe('{"key":"theme"}');
    expect(headersOf(calls[0])['x-ostrel-token']).toBeUndefined();
  });

  it('raw bytes go as the body with the octet-stream type and the extra headers', async () => {
    const { fetch, calls } = stubFetch(200, '{"id":"a"}');
    const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
    const bytes = new Uint8Array([0, 255, 7]);
    await client.invoke('save_chat_attachment', bytes, { headers: { 'x-attachment-mime': 'image/png' } });
    expect(calls[0]?.init.body).toBe(bytes);
    expect(headersOf(calls[0])).toMatchObject({
      'content-type': 'application/octet-stream',
      'x-attachment-mime': 'image/png',
    });
  });

  it('bytes beside arguments go as one body: the UTF-8 JSON arguments, then every byte as it is', async () => {
    const { fetch, calls } = stubFetch(200, 'null');
    const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
    const bytes = Uint8Array.from({ length: 256 }, (_, value) => value);
    await client.invoke('save_binary_file', withBytes({ filePath: '/Dossiers ł/a.png' }, bytes));
    const headers = headersOf(calls[0]);
    expect(headers).toMatchObject({ 'content-type': 'application/octet-stream', 'x-ostrel-token': 't' });
    const body = calls[0]?.init.body as Uint8Array;
    const length = Number(headers[ARGUMENTS_LENGTH_HEADER]);
    expect(new TextDecoder().decode(body.subarray(0, length))).toBe('{"filePath":"/Dossiers ł/a.png"}');
    expect(body.subarray(length)).toEqual(bytes);
  });

  it('a byte answer resolves with the body as bytes', async () => {
    const fetch: FetchFunction = async () =>
      new Response(new Uint8Array([0, 10, 255]), { status: 200, headers: { 'content-type': 'application/octet-stream' } });
    const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
    expect(await client.invoke('read_binary_file', { filePath: '/a.png' })).toEqual(new Uint8Array([0, 10, 255]));
  });

  it('a refusal rejects with the back end text', async () => {
    const { fetch } = stubFetch(404, '"Command nope not found"');
    const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
    await expect(client.invoke('nope')).rejects.toThrow(new IpcError('nope', 404, 'Command nope not found'));
  });

  it('a command the back end does not know is asked once', async () => {
    const { fetch, calls } = stubFetch(400, '"Command list_source_pairs not found"');
    const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
    await expect(client.invoke('list_source_pairs')).rejects.toThrow('Command list_source_pairs not found');
    await expect(client.invoke('list_source_pairs')).rejects.toThrow('Command list_source_pairs not found');
    expect(calls).toHaveLength(1);
  });
});

describe('IpcClient connection', () => {
  it('exchanges the code before the first call and sends the token it got', async () => {
    const calls: Recorded[] = [];
    const kept: string[] = [];
    const fetch: FetchFunction = async (url, init) => {
      calls.push({ url, init });
      return new Response(url === '/session' ? '{"token":"fresh"}' : '1', { status: 200 });
    };
    const client = new IpcClient({ kind: 'bridge', token: null, code: 'c1', keepToken: (token) => kept.push(token), fetch });
    await client.invoke('get_setting');
    expect(calls.map((call) => call.url)).toEqual(['/session', '/ipc/get_setting']);
    expect(calls[0]?.init.body).toBe('{"code":"c1"}');
    expect(headersOf(calls[1])['x-ostrel-token']).toBe('fresh');
    expect(kept).toEqual(['fresh']);
  });

  it('an unreachable back end is probed until it answers; a refused session waits for a new code', async () => {
    let up = false;
    let known = 'old';
    const fetch: FetchFunction = async (url, init) => {
      if (!up) throw new TypeError('Failed to fetch');
      if (url === '/session') return new Response(JSON.stringify({ token: 'new' }), { status: 200 });
      const token = (init.headers as Record<string, string>)['x-ostrel-token'];
      if (token !== known) return new Response(JSON.stringify("This request does not carry the session's token."), { status: 403 });
      return new Response('null', { status: 200 });
    };
    const client = new IpcClient({ kind: 'bridge', token: 'old', fetch, probeIntervalMs: 5 });
    const states: string[] = [];
    client.onConnectionChange((state) => states.push(state));

    await expect(client.invoke('save_document_file')).rejects.toThrow(UNREACHABLE_TEXT);
    expect(client.connection).toBe('unreachable');
    up = true;
    await expect.poll(() => client.connection).toBe('connected');

    known = 'other';
    await expect(client.invoke('save_document_file')).rejects.toThrow(REFUSED_TEXT);
    known = 'new';
    await client.connect('code');
    await expect(client.invoke('save_document_file')).resolves.toBeNull();
    expect(states).toEqual(['unreachable', 'connected', 'refused', 'connected']);
  });
});

describe('IpcClient events', () => {
  it('bridge: opens one stream with the token and dispatches decoded messages', () => {
    const opened: string[] = [];
    let stream: EventSourceLike | null = null;
    const client = new IpcClient({
      kind: 'bridge',
      token: 'a b',
      fetch: stubFetch(200, 'null').fetch,
      openEventStream: (url) => {
        opened.push(url);
        stream = { onmessage: null, close: () => undefined };
        return stream;
      },
    });
    const seen: unknown[] = [];
    const stop = client.listen('fs:changes', (payload) => seen.push(payload));
    client.listen('other', () => seen.push('wrong'));
    expect(opened).toHaveLength(1);
    expect(opened[0]).toMatch(/^\/events\?token=a%20b&page=[0-9a-f-]{36}$/);
    const deliver = (data: string) => (stream as EventSourceLike | null)?.onmessage?.(new MessageEvent('message', { data }));
    deliver('{"event":"fs:changes","payload":{"paths":["/a"]}}');
    deliver('not json');
    deliver('{"payload":1}');
    stop();
    deliver('{"event":"fs:changes","payload":2}');
    expect(seen).toEqual([{ paths: ['/a'] }]);
  });

  it('bridge: the stream waits for the exchange of the code and carries the token it got', async () => {
    const opened: string[] = [];
    let answer: (response: Response) => void = () => undefined;
    const fetch: FetchFunction = (url) =>
      url === '/session' ? new Promise<Response>((resolve) => (answer = resolve)) : Promise.resolve(new Response('null', { status: 200 }));
    const client = new IpcClient({
      kind: 'bridge',
      token: null,
      code: 'c1',
      fetch,
      openEventStream: (url) => {
        opened.push(url);
        return { onmessage: null, close: () => undefined };
      },
    });
    client.listen('fs:changes', () => undefined);
    expect(opened).toEqual([]);
    answer(new Response('{"token":"fresh"}', { status: 200 }));
    await expect.poll(() => opened.map((url) => url.replace(/&page=.*/, ''))).toEqual(['/events?token=fresh']);
  });

  it('a throwing listener does not stop the others', () => {
    const client = new IpcClient({ kind: 'native', token: null, fetch: stubFetch(200, 'null').fetch });
    const seen: number[] = [];
    client.listen('e', () => {
      throw new Error('bad');
    });
    client.listen<number>('e', (n) => seen.push(n));
    const original = console.error;
    console.error = () => undefined;
    try {
      client.emitLocal('e', 5);
    } finally {
      console.error = original;
    }
    expect(seen).toEqual([5]);
  });
});

describe('helpers', () => {
  it.each([
    ['ostrel-app:', 'native'],
    ['http:', 'bridge'],
    ['https:', 'bridge'],
  ])('%s is the %s transport', (protocol, kind) => {
    expect(detectTransport(protocol)).toBe(kind);
  });

  it('escapes shell operation names in the path', () => {
    expect(commandPath('get_setting')).toBe('/ipc/get_setting');
    expect(commandPath('plugin:window|destroy')).toBe('/ipc/plugin%3Awindow%7Cdestroy');
  });
});
