// The loopback fake of the cloud proxy (build/tests/fakes/ostrel_fake_server) for the chat tests:
// started with a script of the model's replies, every request it receives recorded in a file.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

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

function fakeBinary(): string {
  const binary = path.resolve(path.dirname(process.env.OSTREL_BINARY ?? path.resolve(__dirname, '../../build/ostrel-testing')), 'tests/fakes/ostrel_fake_server');
  if (!existsSync(binary)) throw new Error(`The cloud fake was not found at ${binary}; build the tests.`);
  return binary;
}

/** Starts the fake with the model's replies, taken in turn (the last one answers every further request). */
export async function startCloudFake(replies: readonly Reply[]): Promise<CloudFake> {
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-cloud-'));
  const script = path.join(scratch, 'script.json');
  const record = path.join(scratch, 'requests.jsonl');
  writeFileSync(script, JSON.stringify({ routes: [{ method: 'POST', path: CLOUD_ROUTE, replies }] }));
  const child: ChildProcess = spawn(fakeBinary(), ['--script', script, '--record', record], { stdio: ['ignore', 'pipe', 'inherit'] });
  const origin = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error(`the cloud fake ended at start (code ${code})`)));
  });
  return {
    origin,
    requests: () => {
      if (!existsSync(record)) return [];
      return readFileSync(record, 'utf8')
        .split('\n')
        .filter((line) => line.trim() !== '')
        .map((line) => JSON.parse(line) as { path: string; body: string })
        .filter((request) => request.path === CLOUD_ROUTE)
        .map((request) => JSON.parse(request.body) as Record<string, unknown>);
    },
    stop: async () => {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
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
