// The loopback fakes of build/tests/fakes as processes of the browser tests: each prints its origin
// on its first line, records what it received in a file of one JSON object a line if asked, and
// runs until it is stopped.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { resolveBinary } from './backend';

/** The fake `name` in the build folder of the binary under test; `what` names it in the error. */
export function fakeBinary(name: string, what: string): string {
  const binary = path.join(path.dirname(resolveBinary()), 'tests/fakes', name);
  if (!existsSync(binary)) throw new Error(`The ${what} was not found at ${binary}; build ${name}.`);
  return binary;
}

export interface FakeProcess {
  readonly origin: string;
  /** Ends the process (SIGTERM) and waits for it. */
  stop(): Promise<void>;
}

/** Starts the fake `name` with `args` and waits for the origin it prints; `what` names it in errors. */
export async function startFake(name: string, what: string, args: readonly string[] = []): Promise<FakeProcess> {
  const child = spawn(fakeBinary(name, what), [...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  const origin = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error(`the ${what} ended at start (code ${code})`)));
  });
  return {
    origin,
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      await exited;
    },
  };
}

/** What a fake recorded in `record` so far, oldest first (nothing before its first request). */
export function recordedLines<T>(record: string): T[] {
  if (!existsSync(record)) return [];
  return readFileSync(record, 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => JSON.parse(line) as T);
}
