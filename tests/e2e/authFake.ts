// The loopback fake of the authentication backend (build/tests/fakes/ostrel_fake_auth) for the
// sign-in tests: started as a process, told the publishable key that the back end gives the page,
// and driven through its control routes.
import { startFake } from './fakeProcess';

export type AuthFakeMode = 'normal' | 'rate_limited' | 'unreachable' | 'refuse_refresh';

export interface AuthFake {
  readonly origin: string;
  /** The code last sent to `email`. */
  code(email: string): Promise<string>;
  configure(settings: { mode?: AuthFakeMode; publishable_key?: string; access_ttl_s?: number }): Promise<void>;
  stop(): Promise<void>;
}

export async function startAuthFake(): Promise<AuthFake> {
  const fake = await startFake('ostrel_fake_auth', 'authentication fake');
  const origin = fake.origin;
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
    stop: () => fake.stop(),
  };
}

/** The publishable key that the back end at `origin` hands the page in its deployment script. */
export async function pagePublishableKey(origin: string): Promise<string> {
  const script = await (await fetch(`${origin}/deployment.js`)).text();
  const match = /"authPublishableKey":"([^"]+)"/.exec(script);
  if (match === null) throw new Error(`no publishable key in the deployment script: ${script}`);
  return match[1]!;
}
