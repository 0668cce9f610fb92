import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError, errorBodyMessage } from './apiError';
import { ServerSentEventParser, type StreamEvent } from './serverSentEvents';
import { setApiEnvironment } from './apiClient';
import { chat, streamChat } from './cloudChat';

afterEach(() => {
  setApiEnvironment(null);
  vi.restoreAllMocks();
});

/** A fetch that answers every request with `answer` and records what was sent. */
function environment(answer: () => Response, token: string | null = null) {
  const sent: { url: string; init: RequestInit }[] = [];
  setApiEnvironment({
    baseUrl: () => 'http://127.0.0.1:9/',
    accessToken: () => token,
    fetch: async (input, init) => {
      sent.push({ url: String(input), init: init ?? {} });
      return answer();
    },
  });
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  return sent;
}

/** A body that arrives in exactly these pieces. */
function streamed(pieces: readonly string[]): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const piece of pieces) controller.enqueue(encoder.encode(piece));
      controller.close();
    },
  });
}

const REQUEST = { messages: [{ role: 'user' as const, content: 'Hi' }], system: 'Be brief', max_tokens: 100, model_mode: 'fast' as const, client_protocol: 2 as const };

describe('the message of an error body', () => {
  it.each([
    [{ error: 'Quota used up', message: 'ignored' }, 'Quota used up'],
    [{ message: 'Bad request' }, 'Bad request'],
    [{ error: { issues: [{ path: ['messages', 0], message: 'Required' }] } }, 'messages.0: Required'],
    [{ error: { issues: [{ path: [], message: 'Required' }] } }, 'Required'],
    [{ error: { issues: [] } }, 'Fallback'],
    ['not an object', 'Fallback'],
  ])('%j gives %s', (body, message) => expect(errorBodyMessage(body, 'Fallback')).toBe(message));
});

describe('requests to the maker\'s API', () => {
  it('sends the bearer token only when someone is signed in', async () => {
    const anonymous = environment(() => new Response('{"content":"a","model":"m"}'));
    await chat(REQUEST);
    expect(anonymous[0]?.init.headers).toEqual({ 'Content-Type': 'application/json' });
    const signed = environment(() => new Response('{"content":"a","model":"m"}'), 'token-1');
    await chat(REQUEST);
    expect(signed[0]?.url).toBe('http://127.0.0.1:9/api/llm/chat');
    expect(signed[0]?.init.headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer token-1' });
  });

  it('a 502 with an HTML body fails with the status text and no code; a coded body keeps its details', async () => {
    environment(() => new Response('<html>bad gateway</html>', { status: 502, statusText: 'Bad Gateway' }));
    const plain = await chat(REQUEST).catch((error: unknown) => error);
    expect(plain).toBeInstanceOf(ApiError);
    expect(plain).toMatchObject({ status: 502, message: 'Bad Gateway', code: undefined });
    expect((plain as ApiError).isCloudError()).toBe(false);

    environment(() => new Response('{"code":"RATE_LIMITED","error":"Slow down","retry_after":30}', { status: 429 }));
    const coded = (await chat(REQUEST).catch((error: unknown) => error)) as ApiError;
    expect(coded.isCloudError()).toBe(true);
    expect(coded.details).toEqual({ code: 'RATE_LIMITED', error: 'Slow down', retry_after: 30 });
  });
});

describe('server-sent events', () => {
  it('joins an event line and its data across reads, and skips undecodable data', () => {
    const events: StreamEvent[] = [];
    const parser = new ServerSentEventParser((event) => events.push(event));
    for (const piece of ['event: tok', 'en\n', 'data: {"te', 'xt":"Hel"}\n\n', 'data: not json\n', 'data: {"text":"lo"}\n', 'event: done\ndata: {"model":"m","stop_reason":"end_turn"}\n'])
      parser.push(piece);
    expect(events).toEqual([
      { event: 'token', text: 'Hel' },
      { event: 'token', text: 'lo' },
      { event: 'done', model: 'm', stop_reason: 'end_turn' },
    ]);
  });

  it('streamChat posts with stream true and hands every event on; a refusal by status goes to onError', async () => {
    const sent = environment(() => new Response(streamed(['event: token\n', 'data: {"text":"A"}\n', 'event: error\ndata: {"message":"boom"}\n'])));
    const events: StreamEvent[] = [];
    await streamChat(REQUEST, (event) => events.push(event)).done;
    expect(JSON.parse(String(sent[0]?.init.body))).toEqual({ ...REQUEST, stream: true });
    expect(events.map((event) => event.event)).toEqual(['token', 'error']);

    environment(() => new Response('{"error":"Sign in first"}', { status: 401 }));
    const onError = vi.fn();
    await streamChat(REQUEST, () => undefined, onError).done;
    expect(onError).toHaveBeenCalledWith(expect.objectContaining({ name: 'ApiError', status: 401, message: 'Sign in first' }));
  });
});
