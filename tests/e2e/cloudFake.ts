// The loopback fake of the cloud proxy (build/tests/fakes/ostrel_fake_server) for the chat tests:
// started with a script of the model's replies, every request it receives recorded in a file.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { recordedLines, startFake } from './fakeProcess';

export const CLOUD_ROUTE = '/api/llm/completion';

export interface CloudFake {
  readonly origin: string;
  /** The bodies of the model requests received so far, parsed. */
  requests(): Record<string, unknown>[];
  stop(): Promise<void>;
}

export type Reply = Record<string, unknown>;

/** A reply of the model with a text. */
export const textReply = (text: string, delayMs = 0): Reply => ({
  ...(delayMs > 0 ? { delay_ms: delayMs } : {}),
  json: { content: [{ type: 'text', text }], model: 'claude-test', stop_reason: 'end_turn', usage: { input_tokens: 100, output_tokens: 10 } },
});

/** A reply of the model that calls one tool. */
export const toolReply = (name: string, input: unknown, id = 'call-1'): Reply => ({
  json: { content: [{ type: 'tool_use', id, name, input }], model: 'claude-test', stop_reason: 'tool_use', usage: { input_tokens: 100, output_tokens: 10 } },
});

/** Starts the fake with the model's replies, taken in turn (the last one answers every further request). */
export async function startCloudFake(replies: readonly Reply[]): Promise<CloudFake> {
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-cloud-'));
  const script = path.join(scratch, 'script.json');
  const record = path.join(scratch, 'requests.jsonl');
  writeFileSync(script, JSON.stringify({ routes: [{ method: 'POST', path: CLOUD_ROUTE, replies }] }));
  const fake = await startFake('ostrel_fake_server', 'cloud fake', ['--script', script, '--record', record]);
  return {
    origin: fake.origin,
    requests: () =>
      recordedLines<{ path: string; body: string }>(record)
        .filter((request) => request.path === CLOUD_ROUTE)
        .map((request) => JSON.parse(request.body) as Record<string, unknown>),
    stop: async () => {
      await fake.stop();
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}

/** The text of the last user message of a model request. */
export function lastUserText(body: Record<string, unknown>): string {
  const messages = (body.messages ?? []) as { role: string; content: unknown }[];
  const last = [...messages].reverse().find((message) => message.role === 'user');
  if (last === undefined) return '';
  if (typeof last.content === 'string') return last.content;
  return (last.content as { type: string; text?: string }[]).map((part) => part.text ?? '').join('');
}
