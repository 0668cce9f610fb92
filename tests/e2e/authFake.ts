// The loopback fake of the authentication backend (build/tests/fakes/ostrel_fake_auth) for the
// sign-in tests: started as a process, told the publishable key that the back end gives the page,
// and driven through its control routes.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';

export type AuthFakeMode = 'normal' | 'rate_limited' | 'unreachable' | 'refuse_refresh';

export interface AuthFake {
  readonly origin: string;
  /** The code last sent to `email`. */
  code(email: string): Promise<string>;
  configure(settings: { mode?: AuthFakeMode; publishable_key?: string; access_ttl_s?: number }): Promise<void>;
  stop(): Promise<void>;
}

function fakeBinary(): string {
  const binary = path.resolve(path.dirname(process.env.OSTREL_BINARY ?? path.resolve(__dirname, '../../build/ostrel-testing')), 'tests/fakes/ostrel_fake_auth');
  if (!existsSync(binary)) throw new Error(`The authentication fake was not found at ${binary}; build the tests.`);
  return binary;
}

export async function startAuthFake(): Promise<AuthFake> {
  const child: ChildProcess = spawn(fakeBinary(), [], { stdio: ['ignore', 'pipe', 'inherit'] });
  const origin = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error(`the authentication fake ended at start (code ${code})`)));
  });
  const control = async (route: string, init?: RequestInit) => {
    const response = await fetch(`${origin}${route}`, init);
    const text = await response.text();
    if (!response.ok) throw new Error(`${route}: ${response.status} ${text}`);
    return JSON.parse(text) as Record<string, unknown>;
  };
  return {
    origin,
    code: async (email) => String((await control(`/__fake/code?email=${encodeURIComponent(email)}`)).code),
    configure: async (settings) => {
      await control('/__fake/mode', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(settings) });
    },
    stop: async () => {
      if (child.exitCode !== null) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

/** The publishable key that the back end at `origin` hands the page in its deployment script. */
export async function pagePublishableKey(origin: string): Promise<string> {
  const script = await (await fetch(`${origin}/deployment.js`)).text();
  const match = /"authPublishableKey":"([^"]+)"/.exec(script);
  if (match === null) throw new Error(`no publishable key in the deployment script: ${script}`);
  return match[1]!;
}
