// The loopback fake of the maker's API for the Ostrel runs the page sends itself in cloud mode
// (build/tests/fakes/ostrel_fake_server): POST "/api/llm/chat" answered from a script, plain or as
// server-sent events written in separate pieces; every request it receives recorded in a file.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { recordedLines, startFake } from './fakeProcess';

export const CHAT_ROUTE = '/api/llm/chat';

export type ChatReply = Record<string, unknown>;

/** A plain answer. */
export const chatAnswer = (content: string, stopReason = 'end_turn'): ChatReply => ({ json: { content, model: 'cloud-test', stop_reason: stopReason } });

/** A streamed answer: each event line and its data line in writes of their own, 50 ms apart. */
export function streamedAnswer(tokens: readonly string[], stopReason = 'end_turn'): ChatReply {
  const chunks: string[] = [];
  for (const text of tokens) chunks.push('event: token\n', `data: ${JSON.stringify({ text })}\n\n`);
  chunks.push('data: {not json}\n', 'event: done\n', `data: ${JSON.stringify({ model: 'cloud-test', stop_reason: stopReason })}\n\n`);
  return { content_type: 'text/event-stream', chunks, chunk_delay_ms: 50 };
}

export interface RecordedChat {
  readonly headers: Record<string, string>;
  readonly body: Record<string, unknown>;
}

export interface MakerApiFake {
  readonly origin: string;
  /** The chat requests received so far (preflights are not recorded). */
  requests(): RecordedChat[];
  stop(): Promise<void>;
}

/** Starts the fake; with `authOrigin` it takes only bearer tokens the sign-in fake there issued. */
export async function startMakerApiFake(replies: readonly ChatReply[], authOrigin?: string): Promise<MakerApiFake> {
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-maker-'));
  const script = path.join(scratch, 'script.json');
  const record = path.join(scratch, 'requests.jsonl');
  writeFileSync(script, JSON.stringify({ routes: [{ method: 'POST', path: CHAT_ROUTE, replies }] }));
  const args = ['--script', script, '--record', record, ...(authOrigin !== undefined ? ['--auth-origin', authOrigin] : [])];
  const fake = await startFake('ostrel_fake_server', 'fake server', args);
  return {
    origin: fake.origin,
    requests: () =>
      recordedLines<{ path: string; headers: Record<string, string>; body: string }>(record)
        .filter((request) => request.path === CHAT_ROUTE)
        .map((request) => ({ headers: request.headers, body: JSON.parse(request.body) as Record<string, unknown> })),
    stop: async () => {
      await fake.stop();
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}
