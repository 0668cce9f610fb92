// The loopback fake of the model hub (build/tests/fakes/ostrel_fake_hub) for the model tests: API
// routes answered from a script, files served by path (with ranges and optional stalls), every
// request recorded. The back end under test reaches it through `env`.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { recordedLines, startFake } from './fakeProcess';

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

export async function startHubFake(script: HubScript): Promise<HubFake> {
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-hub-'));
  const scriptFile = path.join(scratch, 'script.json');
  const record = path.join(scratch, 'requests.jsonl');
  const ca = path.join(scratch, 'ca.pem');
  writeFileSync(scriptFile, JSON.stringify(script));
  const fake = await startFake('ostrel_fake_hub', 'hub fake', ['--script', scriptFile, '--ca', ca, '--record', record]);
  return {
    env: { OSTREL_TEST_HUB_ORIGIN: fake.origin, OSTREL_TEST_HUB_CA_FILE: ca },
    requests: () => recordedLines<HubRequest>(record),
    stop: async () => {
      await fake.stop();
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}
