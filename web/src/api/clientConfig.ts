// Where the page's remote services live: the maker's API, the authentication backend and its
// publishable key. They are deployment settings that the back end keeps beside the
// content-security policy's hosts and hands to the page in "deployment.js", loaded before the page's
// own code; the page reads the record once. Without it (the page served by a development server)
// sign-in and the cloud are unavailable.

export interface ClientConfig {
  readonly apiUrl: string;
  readonly supabaseUrl: string;
  readonly supabaseAnonKey: string;
  readonly isDev: false;
  readonly isProd: true;
  readonly mode: 'production';
}

interface DeploymentRecord {
  readonly apiUrl?: unknown;
  readonly authUrl?: unknown;
  readonly authPublishableKey?: unknown;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** The record of `deployment` (the global the back end's script sets); null when it is missing or incomplete. */
export function readClientConfig(deployment: unknown = (globalThis as { __ostrelDeployment?: unknown }).__ostrelDeployment): ClientConfig | null {
  if (deployment === null || typeof deployment !== 'object') return null;
  const record = deployment as DeploymentRecord;
  const apiUrl = text(record.apiUrl);
  const supabaseUrl = text(record.authUrl);
  const supabaseAnonKey = text(record.authPublishableKey);
  if (apiUrl === null || supabaseUrl === null || supabaseAnonKey === null) return null;
  return Object.freeze({ apiUrl, supabaseUrl, supabaseAnonKey, isDev: false, isProd: true, mode: 'production' });
}

let cached: ClientConfig | null | undefined;

/** The page's configuration, read once. */
export function clientConfig(): ClientConfig | null {
  if (cached === undefined) cached = readClientConfig();
  return cached;
}
