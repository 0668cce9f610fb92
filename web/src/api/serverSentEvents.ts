// A reader of server-sent events over a fetch body: the text is cut into lines at "\n" (a line cut
// by the network waits for its end), "event: " names the events of the following data lines, and
// each "data: " line is one JSON object handed on with `event` set. Data that does not parse is
// skipped; other lines are ignored.

export type StreamEvent = Record<string, unknown> & { readonly event: string };

export class ServerSentEventParser {
  private buffer = '';
  private current = 'message';

  constructor(private readonly onEvent: (event: StreamEvent) => void) {}

  /** Takes the next piece of text. */
  push(text: string): void {
    this.buffer += text;
    let end = this.buffer.indexOf('\n');
    while (end !== -1) {
      this.line(this.buffer.slice(0, end).replace(/\r$/, ''));
      this.buffer = this.buffer.slice(end + 1);
      end = this.buffer.indexOf('\n');
    }
  }

  private line(line: string): void {
    if (line.startsWith('event: ')) {
      this.current = line.slice('event: '.length).trim();
      return;
    }
    if (!line.startsWith('data: ')) return;
    let data: unknown;
    try {
      data = JSON.parse(line.slice('data: '.length));
    } catch {
      return;
    }
    if (data === null || typeof data !== 'object' || Array.isArray(data)) return;
    this.onEvent({ ...(data as Record<string, unknown>), event: this.current });
  }
}

/** Reads `body` to its end through a parser; resolves when the stream ends. */
export async function readServerSentEvents(body: ReadableStream<Uint8Array>, onEvent: (event: StreamEvent) => void): Promise<void> {
  const parser = new ServerSentEventParser(onEvent);
  const decoder = new TextDecoder();
  const reader = body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parser.push(decoder.decode(value, { stream: true }));
  }
  parser.push(decoder.decode());
}
