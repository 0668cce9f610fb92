import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend, type FakeHandler } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { useLegalStore } from '../../firstRun/legalStore';
import { chat } from '../../chat/chatStore';
import { useChatTarget } from '../../chat/chatTarget';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import type { OstrelItem } from '../catalogue';
import { execute } from '../run/execute';
import type { ExecutionRequest } from '../run/executionRequest';
import { useOstrelExecutionStore } from '../run/executionStore';
import { partialSummary, retryLine, retryableToken } from './partialSummary';
import { retryFailedSections, RETRY_OPEN_DOCUMENT, RETRY_RUNNING } from './retryFailedSections';
import type { BatchRetryToken } from './types';
import { retryExecution, TOO_LARGE_TO_RETRY } from './retryExecution';
import { toast } from 'sonner';
import { useOstrelsUiStore } from '../catalogue';
import { NO_ESTIMATE_MESSAGE } from '../run/startFlow';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const recipe: OstrelItem = { id: 'summarize', name: 'Summarize', output: { type: 'text' } };
const token = (failed: number, preserved: number): BatchRetryToken => ({
  ostrel_id: 'summarize',
  failed: Array.from({ length: failed }, (_, index) => index),
  preserved: Array.from({ length: preserved }, (_, index) => ({ index: failed + index, raw: 'kept' })),
  content_hash: 'h1',
  mac: 'signed',
});

describe('the partial summary', () => {
  it.each([
    ['no failed sections', [], token(0, 3), undefined],
    ['failed sections with a token', [1, 4], token(2, 8), { failed: 2, total: 10 }],
    ['failed sections without a token', [1, 2, 3], null, { failed: 3, total: 3 }],
    ['no list at all', undefined, undefined, undefined],
  ])('%s', (_name, failedSections, retry, expected) => {
    expect(partialSummary(failedSections, retry)).toEqual(expected);
  });

  it('the retry line counts failed of all sections, and only a token with failures shows it', () => {
    expect(retryLine(token(2, 8))).toBe('2 of 10 sections couldn’t be analysed');
    expect(retryableToken(token(0, 4))).toBeNull();
    expect(retryableToken({ failed: 'x' })).toBeNull();
    expect(retryableToken(null)).toBeNull();
  });
});

function backend(extra: Record<string, FakeHandler> = {}) {
  return installFakeBackend({
    save_chat_message: () => null,
    save_chat_messages_batch: () => null,
    delete_chat_message: () => null,
    cancel_ostrel_batch: () => null,
    execute_ostrel_batch: () => ({ content: 'Merged.', output_type: 'text', failed_sections: [0, 1], cancelled: false, cut_off: false, retry: token(2, 8) }),
    ...extra,
  });
}

const request = (documentId: string, extra: Partial<ExecutionRequest> = {}): ExecutionRequest => ({
  ostrelItem: recipe,
  context: { content: 'Long text.', variables: { tone: 'dry' } },
  documentId,
  filePath: null,
  selectionText: null,
  estimate: { will_batch: true, execution_available: true },
  ...extra,
});

async function batchEntry(documentId: string, extra: Partial<ExecutionRequest> = {}) {
  const id = execute(request(documentId, extra));
  for (let turn = 0; turn < 50 && useOstrelExecutionStore.getState().getExecution(id)?.status === 'running'; turn += 1) await settle();
  const entry = chat.getMessages(documentId).at(-1)!;
  return entry;
}

function openDocument(documentId: string, text: string) {
  useChatTarget.getState().set({ path: '/docs/a.md', documentId, title: 'a.md' });
  useCurrentDocumentStore.getState().setDocument('/docs/a.md', text, true);
}

beforeEach(() => {
  useAiSettingsStore.setState({ llmMode: 'local', activeProvider: 'Local' });
  useLegalStore.setState({ settled: true, pending: [] });
  useOstrelExecutionStore.setState({ executions: {} });
  useChatTarget.getState().set({ path: null, documentId: null, title: null });
  useCurrentDocumentStore.getState().clear();
});
afterEach(async () => {
  await chat.flushSaves();
  setIpcClient(null);
});

describe('a batch run and its retry', () => {
  it('keeps the token with the run’s context emptied, and the partial summary', async () => {
    backend();
    const entry = await batchEntry('doc-batch-1');
    expect(entry.messageType).toBe('text_result');
    expect(entry.batchRetry).toEqual({ ...token(2, 8), context: { content: '', variables: { tone: 'dry' } } });
    expect(entry.batchPartial).toEqual({ failed: 2, total: 10 });
  });

  it('a run on a selection keeps no token', async () => {
    backend();
    const entry = await batchEntry('doc-batch-2', { selectionText: 'Long text.', ostrelItem: { ...recipe, output: { type: 'list' } } });
    expect(entry.batchRetry).toBeUndefined();
    expect(entry.batchPartial).toEqual({ failed: 2, total: 10 });
  });

  it('refuses a closed document without a command, then sends the token untouched with the open text', async () => {
    let release: (value: unknown) => void = () => undefined;
    const fake = backend({
      retry_ostrel_batch: () => new Promise((resolve) => (release = resolve)),
    });
    const entry = await batchEntry('doc-batch-3');
    const kept = entry.batchRetry;

    expect(await retryFailedSections('doc-batch-3', entry.id, 'r-0')).toEqual({ ok: false, error: RETRY_OPEN_DOCUMENT });
    expect(fake.calls.some((call) => call.command === 'retry_ostrel_batch')).toBe(false);

    openDocument('doc-batch-3', '  The whole open text.  ');
    const first = retryFailedSections('doc-batch-3', entry.id, 'r-1');
    expect(await retryFailedSections('doc-batch-3', entry.id, 'r-2')).toEqual({ ok: false, error: RETRY_RUNNING });
    await settle();
    const sent = fake.calls.find((call) => call.command === 'retry_ostrel_batch')!.args as Record<string, unknown>;
    expect(sent).toMatchObject({ executionId: 'r-1', provider: 'local', context: { content: 'The whole open text.', variables: { tone: 'dry' } } });
    expect(sent.retryState).toEqual(kept);

    release({ content: 'Merged again.', output_type: 'text', failed_sections: [], cancelled: false, cut_off: false });
    expect(await first).toEqual({ ok: true });
    const after = chat.getMessage('doc-batch-3', entry.id)!;
    expect(after.batchRetry).toBeUndefined();
    expect(after.batchPartial).toBeUndefined();
    expect((after as { textResult?: { text: string } }).textResult?.text).toBe('Merged again.');
  });

  it('a cancelled or refused retry changes nothing in the entry', async () => {
    const answers: unknown[] = [{ content: '', output_type: 'text', failed_sections: [], cancelled: true }];
    backend({
      retry_ostrel_batch: () => {
        const answer = answers.shift();
        if (answer === undefined) throw new Error('This document changed since it was analysed. Run the Ostrel again on the full document.');
        return answer;
      },
    });
    const entry = await batchEntry('doc-batch-4');
    openDocument('doc-batch-4', 'Text.');
    expect(await retryFailedSections('doc-batch-4', entry.id, 'r-1')).toEqual({ ok: true });
    expect(chat.getMessage('doc-batch-4', entry.id)).toEqual(entry);
    const refused = await retryFailedSections('doc-batch-4', entry.id, 'r-2');
    expect(refused.ok).toBe(false);
    expect(refused.error).toContain('This document changed since it was analysed.');
    expect(chat.getMessage('doc-batch-4', entry.id)).toEqual(entry);
  });
});

describe('the Retry button of a failed run', () => {
  function failedEntry(documentId: string, content: string) {
    const id = chat.addMessage(documentId, {
      source: { type: 'ostrel', ostrelId: 'summarize', ostrelName: 'Summarize' },
      messageType: 'execution_progress',
      status: 'error',
      inputContext: { type: 'document', documentId },
      executionProgress: { ostrelId: 'summarize', context: { content, variables: { tone: 'old' } }, variables: { tone: 'dry' }, errorMessage: 'Timed out' },
    });
    return chat.getMessage(documentId, id)!;
  }

  beforeEach(() => {
    useOstrelsUiStore.setState({ ostrels: new Map([['summarize', recipe]]) });
    vi.mocked(toast.error).mockClear();
  });

  it('runs the recipe again on the kept input with the stored variables, and the failed card makes way', async () => {
    const fake = backend({
      resolve_ostrel_chain: () => ({ chain: { steps: [] } }),
      estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }),
      render_ostrel: () => ({ prompt: 'p', system: null, params: {}, output_type: 'text' }),
      chat: () => ({ content: 'Again.', model: 'tiny' }),
    });
    const entry = failedEntry('doc-retry-1', 'Kept text.');
    const done = vi.fn();
    await retryExecution('doc-retry-1', entry, done);
    expect(chat.getMessage('doc-retry-1', entry.id)).toBeUndefined();
    for (let turn = 0; turn < 50 && done.mock.calls.length === 0; turn += 1) await settle();
    expect(done).toHaveBeenCalledOnce();
    const render = fake.calls.find((call) => call.command === 'render_ostrel')!.args as { context: { content: string; variables: unknown } };
    expect(render.context).toMatchObject({ content: 'Kept text.', variables: { tone: 'dry' } });
  });

  it.each([
    ['a run that must be split but cannot', () => ({ will_batch: true, execution_available: false }), 'short', TOO_LARGE_TO_RETRY],
    ['no estimate for a long text', () => { throw new Error('down'); }, 'x'.repeat(40_000), NO_ESTIMATE_MESSAGE],
  ])('%s is refused with a notification and the card stays', async (_name, estimate, content, message) => {
    const fake = backend({ resolve_ostrel_chain: () => ({ chain: { steps: [] } }), estimate_ostrel_execution: estimate });
    const entry = failedEntry('doc-retry-2', content);
    const done = vi.fn();
    await retryExecution('doc-retry-2', entry, done);
    expect(toast.error).toHaveBeenCalledWith(message);
    expect(done).toHaveBeenCalledOnce();
    expect(chat.getMessage('doc-retry-2', entry.id)).toEqual(entry);
    expect(fake.calls.some((call) => call.command === 'render_ostrel' || call.command === 'execute_ostrel_batch')).toBe(false);
  });
});
