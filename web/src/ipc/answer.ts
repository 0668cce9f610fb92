// Turning a back-end answer into a value or a rejection.
//
// Both transports answer the same way: status 200 carries the command's JSON result; any other
// status carries the rejection as a JSON string, the sentence the user sees. A body that is not a
// JSON string (a proxy error page, an empty body) still becomes an error the user can read.

/** The rejection of a command: its message is the back end's sentence, unchanged. */
export class IpcError extends Error {
  readonly command: string;
  readonly status: number;

  constructor(command: string, status: number, message: string) {
    super(message);
    this.name = 'IpcError';
    this.command = command;
    this.status = status;
  }
}

/**
 * Decodes one answer. Returns the result value for status 200 (an empty body is null); throws an
 * `IpcError` whose message is the rejection text for every other status, or when a 200 body is not
 * valid JSON.
 */
export function decodeAnswer(command: string, status: number, body: string): unknown {
  if (status === 200) {
    if (body.trim() === '') return null;
    try {
      return JSON.parse(body) as unknown;
    } catch {
      throw new IpcError(command, status, "Ostrel's answer could not be read.");
    }
  }
  throw new IpcError(command, status, rejectionText(command, status, body));
}

function rejectionText(command: string, status: number, body: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    const text = body.trim();
    return text !== '' ? text : `Ostrel did not carry out the request (HTTP ${status}).`;
  }
  if (typeof parsed === 'string') return parsed;
  if (parsed !== null && typeof parsed === 'object' && 'message' in parsed) {
    const message = (parsed as { message: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return `Ostrel did not carry out the request (HTTP ${status}).`;
}

/** The text of any failure: the message of an error object, else the value's string form. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return String(error);
  } catch {
    return 'Unknown error';
  }
}
