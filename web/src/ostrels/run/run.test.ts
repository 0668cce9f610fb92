import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend, type FakeHandler } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { ApiError, setApiEnvironment } from '../../api';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { useAuthStore } from '../../auth/authStore';
import { LLMError, toLLMError } from '../models/llmError';
import { runOstrel, type ExecutionContext } from './runOstrel';
import { CUT_OFF_MESSAGE, FAILED_SECTIONS_MESSAGE, OstrelExecutionError, REFUSED_MESSAGE } from './executionError';
import type { OstrelItem } from '../catalogue';

const recipe = (id: string, type: OstrelItem['output']['type'] = 'text'): OstrelItem => ({ id, name: id, output: { type } });
const CONTEXT: ExecutionContext = { content: 'The contract text.', variables: {} };

/** A back end that renders each recipe as "<id>: <content>" and answers chat from `answers`. */
function backend(answers: (request: { messages: { content: string }[] }, args: Record<string, unknown>) => unknown, extra: Record<string, FakeHandler> = {}) {
  return installFakeBackend({
    render_ostrel: (args) => {
      const { id, context } = args as { id: string; context: ExecutionContext };
      return { prompt: `${id}: ${context.content}`, system: 'sys', params: { model: null, mode: 'fast', max_tokens: 64, temperature: 0.2 }, output_type: 'text' };
    },
    chat: (args) => answers((args as { request: { messages: { content: string }[] } }).request, args as Record<string, unknown>),
    ...extra,
  });
}

const failure = (promise: Promise<unknown>) => promise.then(() => null, (error: unknown) => error);

beforeEach(() => useAiSettingsStore.setState({ llmMode: 'local', activeProvider: 'Local' }));
afterEach(() => {
  setIpcClient(null);
  setApiEnvironment(null);
  vi.restoreAllMocks();
});

describe('toLLMError', () => {
  it.each([
    ['Request timeout after 30s', 'timeout', 'Request timed out. Please try again.'],
    ['Cloud mode requires authentication', 'auth_required', 'Sign in to use Cloud AI, or switch to a local model.'],
    ['Connection REFUSED by 127.0.0.1', 'provider_error', 'The local AI engine is not running. Open Settings → Models to load a model.'],
    ['The local AI engine cannot start: no GPU', 'provider_error', 'The local AI engine cannot start: no GPU'],
    ['llama-server did not become healthy', 'provider_error', 'The local AI engine failed to start. Open Settings → Models to see why, or switch to Cloud.'],
    ['Model qwen not found', 'local_model_required', 'No chat model installed. Download one in Settings → Models, or use Cloud.'],
    ['fetch failed', 'network', 'Network error. Please check your connection.'],
    ['failed to initialize samplers', 'provider_error', "This model couldn't process the request in this mode. Try a different local model, or switch to Cloud."],
    ['Local engine error: 500', 'provider_error', 'The local AI engine returned an error. Try again, or check Settings → Models.'],
    [
      'local engine error 500 Internal Server Error: {"error":{"code":500,"message":"The model produced output that does not match the expected format","type":"server_error"}}',
      'provider_error',
      "The local model's answer could not be read; try again or choose another model.",
    ],
    ['local engine error 503 Service Unavailable: ', 'provider_error', 'The local AI engine returned an error. Try again, or check Settings → Models.'],
    ['local engine error', 'provider_error', 'The local AI engine returned an error. Try again, or check Settings → Models.'],
    ['Could not connect to http://127.0.0.1:47791/api/llm/completion: Failed to connect to 127.0.0.1 port 47791: Connection refused.', 'network', 'The cloud service could not be reached. Check your connection and try again.'],
    ['Something odd', 'unknown', 'Something odd'],
  ])('%j is %s', (message, type, shown) => {
    expect(toLLMError(new Error(message))).toMatchObject({ name: 'LLMError', type, message: shown });
    expect(toLLMError(message)).toMatchObject({ type, message: shown });
  });

  it.each([
    [new ApiError(429, 'Slow down', { code: 'RATE_LIMITED', usage: 10, limit: 10, retry_after: 60 }), 'rate_limited', { usage: 10, limit: 10, retryAfter: 60 }],
    [new ApiError(400, 'Bad key', { code: 'INVALID_API_KEY' }), 'provider_error', undefined],
    [new ApiError(401, 'Unauthorised'), 'auth_required', undefined],
    [new ApiError(429, 'Too many'), 'rate_limited', undefined],
    [new ApiError(503, 'Unavailable'), 'provider_error', undefined],
    [new ApiError(418, 'Teapot'), 'unknown', undefined],
  ])('the API error %s is %s', (error, type, details) => {
    const converted = toLLMError(error);
    expect(converted.type).toBe(type);
    expect(converted.message).toBe(error.message);
    if (details !== undefined) expect(converted.details).toEqual(details);
  });

  it('keeps an LLMError and names anything else unexpected', () => {
    const error = new LLMError('network', 'x');
    expect(toLLMError(error)).toBe(error);
    expect(toLLMError({ odd: true })).toMatchObject({ type: 'unknown', message: 'An unexpected error occurred' });
  });
});

describe('a single run', () => {
  it('renders in the current mode, sends the rendered request to the local engine and parses the answer', async () => {
    const fake = backend(() => ({ content: 'A summary.', model: 'tiny' }));
    const outcome = await runOstrel(recipe('summarize'), CONTEXT);
    expect(outcome.processed).toEqual({ type: 'text', content: 'A summary.' });
    expect(outcome.meta).toMatchObject({ ostrelId: 'summarize', outputType: 'text', cutOff: false });
    expect(fake.calls.map((call) => call.command)).toEqual(['render_ostrel', 'chat']);
    expect(fake.calls[0]?.args).toMatchObject({ provider: 'local' });
    expect(fake.calls[1]?.args).toEqual({
      provider: 'Local',
      request: { messages: [{ role: 'user', content: 'summarize: The contract text.' }], system: 'sys', max_tokens: 64, temperature: 0.2 },
      outputType: 'text',
    });
  });

  it.each([
    ['a cut text answer with content succeeds, flagged', 'text', 'Half a sum', 'max_tokens', null],
    ['a cut text answer without content fails', 'text', '  ', 'max_tokens', CUT_OFF_MESSAGE],
    ['a cut list answer fails', 'list', '- one', 'model_context_window_exceeded', CUT_OFF_MESSAGE],
    ['a refusal fails for good', 'text', '', 'refusal', REFUSED_MESSAGE],
  ])('%s (the local answer\'s stop reason is read)', async (_name, type, content, stopReason, message) => {
    const fake = backend(() => ({ content, model: 'tiny', stop_reason: stopReason }));
    fake.handlers.render_ostrel = () => ({ prompt: 'p', system: null, params: {}, output_type: type });
    const outcome = runOstrel(recipe('r', type as OstrelItem['output']['type']), CONTEXT);
    if (message === null) {
      expect((await outcome).meta.cutOff).toBe(true);
      return;
    }
    const error = (await failure(outcome)) as OstrelExecutionError;
    expect(error).toBeInstanceOf(OstrelExecutionError);
    expect(error.message).toBe(message);
    expect(error.recoverable).toBe(stopReason !== 'refusal');
    expect(error.code).toBe(stopReason === 'refusal' ? 'REFUSED' : 'LLM_ERROR');
  });

  it.each([
    ['This document is too large for a single analysis (~90000 tokens).', 'This document is too large for a single analysis (~90000 tokens).'],
    ['Unknown variable: tone', 'Failed to render template: Unknown variable: tone'],
  ])('a render refusal %j reaches the user as %j', async (refusal, shown) => {
    backend(() => ({ content: 'x' }), {
      render_ostrel: () => {
        throw new Error(refusal);
      },
    });
    expect(await failure(runOstrel(recipe('r'), CONTEXT))).toMatchObject({ code: 'RENDER_ERROR', message: shown, recoverable: true });
  });

  it('engine failures become run errors by type; a missing model stays an action-required LLMError', async () => {
    backend(() => {
      throw new Error('Request timeout');
    });
    expect(await failure(runOstrel(recipe('r'), CONTEXT))).toMatchObject({ name: 'OstrelExecutionError', code: 'TIMEOUT', recoverable: true });
    backend(() => {
      throw new Error('No chat model is loaded');
    });
    expect(await failure(runOstrel(recipe('r'), CONTEXT))).toMatchObject({ name: 'LLMError', type: 'local_model_required' });
  });
});

describe('a chain', () => {
  const steps = [{ ostrel_id: 'extract' }, { ostrel_id: 'summarize' }];

  it('hands each step\'s output to the next; only the last step sends the output type', async () => {
    const fake = backend((request) => ({ content: `<${request.messages[0]?.content ?? ''}>`, model: 'tiny' }), {
      estimate_ostrel_execution: () => {
        throw new Error('estimate unavailable');
      },
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const started: number[] = [];
    const outcome = await runOstrel(recipe('pipeline', 'text'), CONTEXT, { chainSteps: steps, executionId: 'exec_1', onStepStart: (step) => started.push(step.stepIndex) });
    expect(outcome.rawResponse).toBe('<summarize: <extract: The contract text.>>');
    expect(started).toEqual([0, 1]);
    const chats = fake.calls.filter((call) => call.command === 'chat').map((call) => call.args as { outputType?: string });
    expect(chats.map((args) => args.outputType)).toEqual([undefined, 'text']);
  });

  it('a step that must be split runs as a batch with the run\'s id; a failed section fails the chain', async () => {
    const fake = backend(() => ({ content: 'never' }), {
      estimate_ostrel_execution: () => ({ will_batch: true, execution_available: true }),
      execute_ostrel_batch: () => ({ content: 'merged', failed_sections: [], cancelled: false, cut_off: false }),
    });
    await runOstrel(recipe('pipeline'), CONTEXT, { chainSteps: steps, executionId: 'exec_9' });
    const batches = fake.calls.filter((call) => call.command === 'execute_ostrel_batch').map((call) => call.args);
    expect(batches).toEqual([
      { executionId: 'exec_9', ostrelId: 'extract', context: CONTEXT, provider: 'local' },
      { executionId: 'exec_9', ostrelId: 'summarize', context: { ...CONTEXT, content: 'merged' }, provider: 'local' },
    ]);
    fake.handlers.execute_ostrel_batch = () => ({ content: 'part', failed_sections: [2], cancelled: false, cut_off: false });
    expect(await failure(runOstrel(recipe('pipeline'), CONTEXT, { chainSteps: steps, executionId: 'exec_9' }))).toMatchObject({ message: FAILED_SECTIONS_MESSAGE, recoverable: true });
  });

  it('a step that would be split but cannot be runs in one call; a cancel between steps stops the chain', async () => {
    const fake = backend(() => ({ content: 'ok', model: 'tiny' }), { estimate_ostrel_execution: () => ({ will_batch: true, execution_available: false }) });
    await runOstrel(recipe('pipeline'), CONTEXT, { chainSteps: steps, executionId: 'exec_2' });
    expect(fake.calls.some((call) => call.command === 'execute_ostrel_batch')).toBe(false);

    const controller = new AbortController();
    const error = await failure(runOstrel(recipe('pipeline'), CONTEXT, { chainSteps: steps, signal: controller.signal, onStepStart: () => controller.abort() }).then(() => undefined));
    expect(error).toMatchObject({ message: 'Chain execution cancelled', recoverable: false });
  });

  it('a cut answer of an earlier step is not passed on as a whole text', async () => {
    backend(() => ({ content: 'half', model: 'tiny', stop_reason: 'max_tokens' }));
    expect(await failure(runOstrel(recipe('pipeline'), CONTEXT, { chainSteps: steps }))).toMatchObject({ message: CUT_OFF_MESSAGE });
  });
});

describe('cloud mode', () => {
  function cloud(body: () => Response) {
    const sent: { url: string; body: unknown; headers: unknown }[] = [];
    setApiEnvironment({
      baseUrl: () => 'http://127.0.0.1:9',
      accessToken: () => 'token-1',
      fetch: async (input, init) => {
        sent.push({ url: String(input), body: JSON.parse(String(init?.body)), headers: init?.headers });
        return body();
      },
    });
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    useAuthStore.setState({ session: { access_token: 'token-1' } as never });
    return sent;
  }

  const sse = (text: string) =>
    new Response(
      new ReadableStream({
        start(controller) {
          controller.enqueue(new TextEncoder().encode(text));
          controller.close();
        },
      }),
    );

  it('streams tokens from the maker\'s API, sending no model and no temperature', async () => {
    const sent = cloud(() => sse('event: token\ndata: {"text":"Hel"}\nevent: token\ndata: {"text":"lo"}\nevent: done\ndata: {"model":"c","stop_reason":"end_turn"}\n'));
    backend(() => ({ content: 'never' }));
    const tokens: string[] = [];
    const outcome = await runOstrel(recipe('summarize'), CONTEXT, { onToken: (text) => tokens.push(text) });
    expect(tokens).toEqual(['Hel', 'lo']);
    expect(outcome.rawResponse).toBe('Hello');
    expect(sent[0]?.body).toEqual({
      messages: [{ role: 'user', content: 'summarize: The contract text.' }],
      system: 'sys',
      max_tokens: 64,
      model_mode: 'fast',
      client_protocol: 2,
      stream: true,
    });
  });

  it('a stream error event and a stream that closes early both fail the run', async () => {
    backend(() => ({ content: 'never' }));
    cloud(() => sse('event: token\ndata: {"text":"Hel"}\nevent: error\ndata: {"message":"Upstream overloaded"}\n'));
    expect(await failure(runOstrel(recipe('summarize'), CONTEXT, { onToken: () => undefined }))).toMatchObject({ code: 'PROVIDER_ERROR', message: 'Upstream overloaded', recoverable: false });
    cloud(() => sse('event: token\ndata: {"text":"Hel"}\n'));
    expect(await failure(runOstrel(recipe('summarize'), CONTEXT, { onToken: () => undefined }))).toMatchObject({ code: 'LLM_ERROR' });
  });

  it('a 401 from the API is an action-required error', async () => {
    backend(() => ({ content: 'never' }));
    cloud(() => new Response('{"error":"Invalid token"}', { status: 401 }));
    expect(await failure(runOstrel(recipe('summarize'), CONTEXT))).toMatchObject({ name: 'LLMError', type: 'auth_required' });
  });
});
