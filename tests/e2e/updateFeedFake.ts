// The loopback update feed (build/tests/fakes/ostrel_fake_update_feed) for the updater's browser
// test: it packs and signs the program it is given, offers it as a newer version, and prints its
// origin and the public key of the key pair it made for this run.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

import { fakeBinary } from './fakeProcess';

export interface UpdateFeedFake {
  readonly origin: string;
  readonly publicKey: string;
  stop(): Promise<void>;
}

export async function startUpdateFeedFake(program: string, version: string): Promise<UpdateFeedFake> {
  const child = spawn(fakeBinary('ostrel_fake_update_feed', 'update feed fake'), ['--program', program, '--version', version], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  const [origin, publicKey] = await new Promise<[string, string]>((resolve, reject) => {
    const lines: string[] = [];
    createInterface({ input: child.stdout! }).on('line', (line) => {
      lines.push(line.trim());
      if (lines.length === 2) resolve([lines[0]!, lines[1]!]);
    });
    child.once('exit', (code) => reject(new Error(`the update feed fake ended at start (code ${code})`)));
  });
  return {
    origin,
    publicKey,
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      await exited;
    },
  };
}
