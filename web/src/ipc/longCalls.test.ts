import { describe, expect, it } from 'vitest';
import { COMMAND_TABLE } from './commands';
import { LONG_CALLS } from './longCalls';
import { IpcClient, UNREACHABLE_TEXT, type EventSourceLike, type FetchFunction, type TransportKind } from './transport';

// A fetch whose answers the test gives: every request is held until `answer` lets it go.
function heldFetch() {
  const held: Array<{ url: string; answer: () => void }> = [];
  const fetch: FetchFunction = (url, init) =>
    new Promise<Response>((resolve, reject) => {
      init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      held.push({ url, answer: () => resolve(new Response('null', { status: 200, headers: { 'content-type': 'application/json' } })) });
    });
  return { fetch, held, inFlight: (command: string) => held.filter((request) => request.url === `/ipc/${command}`).length };
}

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json' } });

// The bridge as a long call meets it: the call is taken at once (202) and its answer kept until the
// page asks for it; `finish` gives a call its answer and tells the event stream. `open` opens the
// stream again, as the browser does after the back end closed it.
function bridge(options: { forget?: boolean } = {}) {
  const requests: Array<{ url: string; headers: Record<string, string>; body: string }> = [];
  const answers = new Map<string, Response>();
  let stream: EventSourceLike | null = null;
  let gone = false;
  const fetch: FetchFunction = async (url, init) => {
    if (gone) throw new TypeError('Failed to fetch');
    const headers = (init.headers ?? {}) as Record<string, string>;
    const body = typeof init.body === 'string' ? init.body : '';
    requests.push({ url, headers, body });
    if (url.startsWith('/ipc/') && headers['x-ostrel-call'] !== undefined) {
      answers.set(headers['x-ostrel-call'], json(null, 202));
      return json(null, 202);
    }
    if (url === '/calls/answer') {
      const call = (JSON.parse(body) as { call: string }).call;
      const answer = answers.get(call);
      if (answer === undefined || options.forget === true) return json('Ostrel stopped this before it finished. Try again.', 400);
      if (answer.status !== 202) answers.delete(call);
      return answer.clone();
    }
    return json(null);
  };
  const client = new IpcClient({
    kind: 'bridge',
    token: 't',
    fetch,
    openEventStream: () => {
      stream = { onmessage: null, close: () => undefined };
      return stream;
    },
  });
  const callIdOf = (command: string) => requests.find((request) => request.url === `/ipc/${command}`)?.headers['x-ostrel-call'];
  return {
    client,
    requests,
    callIds: () => requests.filter((request) => request.headers['x-ostrel-call'] !== undefined).map((request) => request.headers['x-ostrel-call']!),
    callIdOf,
    finish: (call: string, value: unknown) => {
      answers.set(call, json(value));
      stream?.onmessage?.(new MessageEvent('message', { data: JSON.stringify({ event: 'bridge:answered', payload: { call } }) }));
    },
    open: () => stream?.onopen?.(new Event('open')),
    // The back end ends: the browser's stream tries again by itself, and nothing answers.
    end: () => {
      gone = true;
      stream?.onerror?.(new Event('error'));
    },
    asked: (url: string) => requests.filter((request) => request.url === url).length,
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('long calls', () => {
  it('are all commands of the back end', () => {
    const known = new Set<string>(COMMAND_TABLE.map((row) => row.name));
    expect([...LONG_CALLS].filter((name) => !known.has(name))).toEqual([]);
  });

  const cases: Array<{ name: string; kind: TransportKind; long: string; started: number }> = [
    { name: 'the window: five imports', kind: 'native', long: 'convert_for_import', started: 5 },
    { name: 'the window: three previews', kind: 'native', long: 'convert_to_html_preview', started: 3 },
    { name: 'the window: four exports', kind: 'native', long: 'export_to_pdf', started: 4 },
    { name: 'a bridge without events: six model calls', kind: 'bridge', long: 'chat', started: 6 },
  ];
  for (const { name, kind, long, started } of cases) {
    it(`${name}: all in flight at once, and a save goes out beside them`, async () => {
      const { fetch, held, inFlight } = heldFetch();
      const client = new IpcClient({ kind, token: 't', fetch });
      const answers = Array.from({ length: started }, () => client.invoke(long, {}));
      await flush();
      expect(inFlight(long)).toBe(started);

      const save = client.invoke('save_document_file', { filePath: '/n.md', content: 'x' });
      await flush();
      held.find((request) => request.url === '/ipc/save_document_file')?.answer();
      await expect(save).resolves.toBeNull();
      for (const request of held.filter((request) => request.url === `/ipc/${long}`)) request.answer();
      await expect(Promise.all(answers)).resolves.toHaveLength(started);
    });
  }

  it('the bridge: each is taken at once, holds no request, and answers in its own time', async () => {
    const rig = bridge();
    const imports = [rig.client.invoke('convert_for_import', { path: '/a.pdf' }), rig.client.invoke('convert_for_import', { path: '/b.pdf' })];
    const exported = rig.client.invoke('export_to_pdf', {});
    await flush();
    const [first, second, third] = rig.callIds();
    expect(new Set([first, second, third]).size).toBe(3);
    expect(rig.requests.every((request) => request.headers['x-ostrel-call'] === undefined || request.headers['x-ostrel-page'] !== undefined)).toBe(true);

    // A save is one plain request, answered while the three run.
    await expect(rig.client.invoke('save_document_file', { filePath: '/n.md', content: 'x' })).resolves.toBeNull();
    expect(rig.requests.find((request) => request.url === '/ipc/save_document_file')?.headers['x-ostrel-call']).toBeUndefined();

    rig.finish(third!, { exported: true });
    await expect(exported).resolves.toEqual({ exported: true });
    rig.finish(second!, 'b');
    rig.finish(first!, 'a');
    await expect(Promise.all(imports)).resolves.toEqual(['a', 'b']);
    expect(rig.asked('/calls/answer')).toBe(3);
  });

  it('the bridge: a call given up is dropped at the back end', async () => {
    const rig = bridge();
    const stop = new AbortController();
    const waiting = rig.client.invoke('convert_for_import', {}, { signal: stop.signal });
    await flush();
    stop.abort();
    await expect(waiting).rejects.toMatchObject({ name: 'AbortError' });
    await flush();
    const dropped = rig.requests.find((request) => request.url === '/calls/drop');
    expect(dropped?.body).toBe(JSON.stringify({ call: rig.callIdOf('convert_for_import') }));
    expect(dropped?.headers['x-ostrel-page']).toBe(rig.requests[0]?.headers['x-ostrel-page']);
  });

  it('the bridge: once the stream opens again, a call still running waits on and a lost one says so', async () => {
    const running = bridge();
    const stillRunning = running.client.invoke('chat', {});
    await flush();
    running.open();
    await flush();
    expect(running.asked('/calls/answer')).toBe(1);
    running.finish(running.callIdOf('chat')!, 'late');
    await expect(stillRunning).resolves.toBe('late');

    const lost = bridge({ forget: true });
    const forgotten = lost.client.invoke('chat', {});
    await flush();
    lost.open();
    await expect(forgotten).rejects.toThrow('Ostrel stopped this before it finished. Try again.');
  });

  it('the bridge: a call whose back end has gone says that Ostrel cannot be reached', async () => {
    const rig = bridge();
    const waiting = rig.client.invoke('export_to_pdf', {});
    await flush();
    rig.end();
    await expect(waiting).rejects.toThrow(UNREACHABLE_TEXT);
  });
});
