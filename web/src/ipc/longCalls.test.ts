import { describe, expect, it } from 'vitest';
import { COMMAND_TABLE } from './commands';
import { LONG_CALLS, MOST_LONG_CALLS_IN_FLIGHT } from './longCalls';
import { IpcClient, type FetchFunction } from './transport';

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

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('long calls', () => {
  it('are all commands of the back end', () => {
    const known = new Set<string>(COMMAND_TABLE.map((row) => row.name));
    expect([...LONG_CALLS].filter((name) => !known.has(name))).toEqual([]);
  });

  const cases: Array<{ name: string; long: string; started: number }> = [
    { name: 'five imports', long: 'convert_for_import', started: 5 },
    { name: 'three previews', long: 'convert_to_html_preview', started: 3 },
    { name: 'four exports', long: 'export_to_pdf', started: 4 },
    { name: 'six model calls', long: 'chat', started: 6 },
  ];
  for (const { name, long, started } of cases) {
    it(`${name}: two in flight, a save goes out at once, the rest follow in turn`, async () => {
      const { fetch, held, inFlight } = heldFetch();
      const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
      const answers = Array.from({ length: started }, () => client.invoke(long, {}));
      await flush();
      expect(inFlight(long)).toBe(MOST_LONG_CALLS_IN_FLIGHT);

      const save = client.invoke('save_document_file', { filePath: '/n.md', content: 'x' });
      await flush();
      expect(inFlight('save_document_file')).toBe(1);
      held.find((request) => request.url === '/ipc/save_document_file')?.answer();
      await expect(save).resolves.toBeNull();

      // Each long answer lets the next one out, never more than two at once.
      for (let answered = 0; answered < started; answered += 1) {
        const next = held.find((request) => request.url === `/ipc/${long}`);
        held.splice(held.indexOf(next!), 1);
        next!.answer();
        await flush();
        expect(inFlight(long)).toBe(Math.min(MOST_LONG_CALLS_IN_FLIGHT, started - answered - 1));
      }
      await expect(Promise.all(answers)).resolves.toHaveLength(started);
    });
  }

  it('a waiting call that is aborted is never sent', async () => {
    const { fetch, held } = heldFetch();
    const client = new IpcClient({ kind: 'bridge', token: 't', fetch });
    const first = [client.invoke('convert_for_import', {}), client.invoke('convert_for_import', {})];
    const stop = new AbortController();
    const waiting = client.invoke('convert_for_import', {}, { signal: stop.signal });
    await flush();
    stop.abort();
    await expect(waiting).rejects.toMatchObject({ name: 'AbortError' });
    for (const request of [...held]) request.answer();
    await Promise.all(first);
    await flush();
    expect(held).toHaveLength(2);
  });
});
