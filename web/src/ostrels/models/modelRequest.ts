// The page's model calls for Ostrel runs: in cloud mode straight to the maker's API (streamed when
// asked), in local mode through the back end's "chat" command. Every failure becomes an LLMError.

import { chat as cloudChat, streamChat, CLIENT_PROTOCOL, type CloudChatRequest } from '../../api';
import { llm } from '../../ipc/api';
import { currentAccessToken } from '../../auth/api';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import type { OutputType } from '../../ostrelResults/api';
import { LLMError, toLLMError } from './llmError';
import { readAnswer, shaped } from '../../ipc/answerReader';

export type ExecutionMode = 'local' | 'cloud';

export const STREAM_ENDED_EARLY = 'The connection closed before the answer was complete. Please try again.';

export interface ModelRequest {
  readonly message: string;
  readonly params: {
    readonly system?: string | null;
    readonly model?: string | null;
    readonly modelMode?: 'fast' | 'quality' | null;
    readonly maxTokens?: number | null;
    readonly temperature?: number | null;
  };
  readonly outputType?: OutputType;
  readonly wholeDocumentOstrelId?: string;
  /** Local mode: the back end registers the call under this key, so a cancel of the run's execution id stops it. */
  readonly cancelKey?: string;
}

export interface ModelAnswer {
  readonly content: string;
  readonly model: string;
  readonly stopReason?: string | null;
}

export interface StreamListeners {
  readonly onToken: (text: string) => void;
  readonly onDone: (answer: ModelAnswer) => void;
  readonly onError: (error: LLMError) => void;
}

/** The AI mode runs use now. */
export const currentMode = (): ExecutionMode => (useAiSettingsStore.getState().llmMode === 'cloud' ? 'cloud' : 'local');

/** In cloud mode the signed-in session's token for the back end's cloud calls; nothing in local mode. */
export function cloudAuth(): { authToken?: string } {
  if (currentMode() !== 'cloud') return {};
  const token = currentAccessToken();
  return token === null ? {} : { authToken: token };
}

const orUndefined = <T>(value: T | null | undefined): T | undefined => (value === null ? undefined : value);

function cloudBody(request: ModelRequest): CloudChatRequest {
  // The cloud picks its own model and temperature; only the mode travels.
  return {
    messages: [{ role: 'user', content: request.message }],
    system: orUndefined(request.params.system),
    max_tokens: orUndefined(request.params.maxTokens),
    model_mode: orUndefined(request.params.modelMode),
    client_protocol: CLIENT_PROTOCOL,
  };
}

interface LocalAnswer {
  readonly content?: unknown;
  readonly model?: unknown;
  readonly stop_reason?: unknown;
}

async function sendLocal(request: ModelRequest): Promise<ModelAnswer> {
  const provider = useAiSettingsStore.getState().activeProvider;
  const body = {
    messages: [{ role: 'user', content: request.message }],
    system: orUndefined(request.params.system),
    model: orUndefined(request.params.model),
    max_tokens: orUndefined(request.params.maxTokens),
    temperature: orUndefined(request.params.temperature),
  };
  const answer = readAnswer('chat', await llm.chat(provider, body, request.outputType, request.wholeDocumentOstrelId, request.cancelKey), shaped<LocalAnswer>());
  // The stop reason is read here too: an answer cut at the length limit must not pass as complete.
  return {
    content: typeof answer.content === 'string' ? answer.content : '',
    model: typeof answer.model === 'string' ? answer.model : '',
    stopReason: typeof answer.stop_reason === 'string' ? answer.stop_reason : null,
  };
}

export async function sendModelRequest(request: ModelRequest): Promise<ModelAnswer> {
  try {
    if (currentMode() === 'local') return await sendLocal(request);
    const answer = await cloudChat(cloudBody(request));
    return { content: answer.content, model: answer.model, stopReason: answer.stop_reason ?? null };
  } catch (error) {
    throw toLLMError(error);
  }
}

/** Streams in cloud mode; in local mode the whole answer arrives as one token, then done. */
export function streamModelRequest(request: ModelRequest, listeners: StreamListeners): { abort(): void } {
  if (currentMode() === 'local') {
    sendModelRequest(request).then(
      (answer) => {
        listeners.onToken(answer.content);
        listeners.onDone(answer);
      },
      (error: unknown) => listeners.onError(toLLMError(error)),
    );
    return { abort: () => undefined };
  }
  let content = '';
  let finished = false;
  const finish = (end: () => void) => {
    if (finished) return;
    finished = true;
    end();
  };
  const handle = streamChat(
    cloudBody(request),
    (event) => {
      if (event.event === 'token' && typeof event.text === 'string') {
        content += event.text;
        listeners.onToken(event.text);
      } else if (event.event === 'done') {
        const model = typeof event.model === 'string' ? event.model : '';
        const stopReason = typeof event.stop_reason === 'string' ? event.stop_reason : null;
        finish(() => listeners.onDone({ content, model, stopReason }));
      } else if (event.event === 'error') {
        const message = typeof event.message === 'string' ? event.message : 'The cloud model returned an error.';
        finish(() => listeners.onError(new LLMError('provider_error', message)));
      }
    },
    (error) => finish(() => listeners.onError(toLLMError(error))),
  );
  void handle.done.then(() => {
    // A stream that closed without "done" lost the end of the answer: that is no complete answer.
    finish(() => listeners.onError(new LLMError('network', STREAM_ENDED_EARLY)));
  });
  return {
    abort: () => {
      finished = true;
      handle.abort();
    },
  };
}
