// The loopback fake of the model hub (build/tests/fakes/ostrel_fake_hub) for the model tests: API
// routes answered from a script, files served by path (with ranges and optional stalls), every
// request recorded. The back end under test reaches it through `env`.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { resolveBinary } from './backend';

export interface HubScript {
  readonly routes?: readonly { readonly path: string; readonly replies: readonly Record<string, unknown>[] }[];
  readonly files?: readonly { readonly repo: string; readonly path: string; readonly source?: string; readonly text?: string; readonly stall_after?: number }[];
}

export interface HubRequest {
  readonly method: string;
  readonly target: string;
  readonly range?: string | null;
}

export interface HubFake {
  /** OSTREL_TEST_HUB_ORIGIN and OSTREL_TEST_HUB_CA_FILE for the back end. */
  readonly env: NodeJS.ProcessEnv;
  /** The requests received so far, in order. */
  requests(): HubRequest[];
  stop(): Promise<void>;
}

function fakeBinary(): string {
  const binary = path.join(path.dirname(resolveBinary()), 'tests/fakes/ostrel_fake_hub');
  if (!existsSync(binary)) throw new Error(`The hub fake was not found at ${binary}; build ostrel_fake_hub.`);
  return binary;
}

export async function startHubFake(script: HubScript): Promise<HubFake> {
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-hub-'));
  const scriptFile = path.join(scratch, 'script.json');
  const record = path.join(scratch, 'requests.jsonl');
  const ca = path.join(scratch, 'ca.pem');
  writeFileSync(scriptFile, JSON.stringify(script));
  const child: ChildProcess = spawn(fakeBinary(), ['--script', scriptFile, '--ca', ca, '--record', record], { stdio: ['ignore', 'pipe', 'inherit'] });
  const origin = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error(`the hub fake ended at start (code ${code})`)));
  });
  return {
    env: { OSTREL_TEST_HUB_ORIGIN: origin, OSTREL_TEST_HUB_CA_FILE: ca },
    requests: () =>
      existsSync(record)
        ? readFileSync(record, 'utf8')
            .split('\n')
            .filter((line) => line.trim() !== '')
            .map((line) => JSON.parse(line) as HubRequest)
        : [],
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
