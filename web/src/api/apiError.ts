// The failure of a request to the maker's API: its HTTP status, the service's sentence, and the
// error body's code when it has one.

export class ApiError extends Error {
  readonly status: number;
  readonly code: string | undefined;
  readonly details: Readonly<Record<string, unknown>> | undefined;

  constructor(status: number, message: string, body?: unknown) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    const record = isRecord(body) ? body : undefined;
    this.code = typeof record?.code === 'string' ? record.code : undefined;
    this.details = this.code !== undefined ? record : undefined;
  }

  isCloudError(): boolean {
    return this.code !== undefined;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/**
 * The sentence of an error body: its `error` text, else its `message` text, else the first entry of
 * `error.issues` (with its path joined by "." in front), else `fallback`.
 */
export function errorBodyMessage(body: unknown, fallback: string): string {
  if (!isRecord(body)) return fallback;
  if (typeof body.error === 'string') return body.error;
  if (typeof body.message === 'string') return body.message;
  if (isRecord(body.error) && Array.isArray(body.error.issues)) {
    const first: unknown = body.error.issues[0];
    if (isRecord(first) && typeof first.message === 'string') {
      const path = Array.isArray(first.path) && first.path.length > 0 ? `${first.path.map(String).join('.')}: ` : '';
      return `${path}${first.message}`;
    }
  }
  return fallback;
}

/** An error body read from a failed answer: its JSON, or `{error: statusText}` when it is not JSON. */
export async function readErrorBody(response: Response): Promise<unknown> {
  const text = await response.text().catch(() => '');
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return { error: response.statusText };
  }
}
