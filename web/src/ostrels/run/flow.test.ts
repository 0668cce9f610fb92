import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend, type FakeHandler } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { useLegalStore } from '../../firstRun/legalStore';
import { chat } from '../../chat/chatStore';
import { stagedEditsStore } from '../../stagedEdits/api';
import { useOstrelsUiStore, type OstrelItem } from '../catalogue';
import { execute, cancel, EMPTY_SELECTION_RESULT, LEGAL_UNREAD } from './execute';
import type { ExecutionRequest } from './executionRequest';
import { decideStart, NO_ESTIMATE_MESSAGE } from './startFlow';
import { useOstrelExecutionStore, KEPT_FINISHED_RUNS, type ExecutionRecord } from './executionStore';
import { insertPosition, resultMarkdown } from './insertion';
import { useBackgroundMarksStore } from '../../documents/backgroundMarks';
import type { ExecutionContext } from './runOstrel';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const recipe = (id: string, extra: Partial<OstrelItem> = {}): OstrelItem => ({ id, name: id.toUpperCase(), output: { type: 'text' }, ...extra });
const context = (content: string): ExecutionContext => ({ content, variables: {} });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function backend(extra: Record<string, FakeHandler> = {}) {
  return installFakeBackend({
    save_chat_message: () => null,
    save_chat_messages_batch: () => null,
    delete_chat_message: () => null,
    render_ostrel: (args) => ({ prompt: String((args as { context: ExecutionContext }).context.content), system: null, params: {}, output_type: 'text' }),
    chat: () => ({ content: 'The answer.', model: 'tiny' }),
    resolve_ostrel_chain: () => ({ chain: { steps: [] }, modal_schema: { fields: [] } }),
    estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }),
    cancel_chat: () => null,
    cancel_ostrel_batch: () => null,
    ...extra,
  });
}

function request(documentId: string, extra: Partial<ExecutionRequest> = {}): ExecutionRequest {
  return { ostrelItem: recipe('summarize'), context: context('Some text.'), documentId, filePath: null, selectionText: null, ...extra };
}

/** Waits until the run `id` is no longer running. */
async function finished(id: string) {
  for (let turn = 0; turn < 50 && useOstrelExecutionStore.getState().getExecution(id)?.status === 'running'; turn += 1) await settle();
  return useOstrelExecutionStore.getState().getExecution(id);
}

beforeEach(() => {
  useAiSettingsStore.setState({ llmMode: 'local', activeProvider: 'Local' });
  useLegalStore.setState({ settled: true, pending: [] });
  useOstrelExecutionStore.setState({ executions: {} });
});
afterEach(async () => {
  await chat.flushSaves();
  setIpcClient(null);
  vi.restoreAllMocks();
});

describe('starting a run', () => {
  it('a broken recipe is refused with its reasons before any command', async () => {
    const fake = backend();
    const decision = await decideStart(recipe('bad', { name: 'Bad', broken_reasons: ['unknown variable "tone"', 'no template'] }), context('x'));
    expect(decision).toMatchObject({ kind: 'refused', error: { code: 'RENDER_ERROR', recoverable: false, message: 'Ostrel "Bad" is broken: unknown variable "tone"; no template' } });
    expect(fake.calls).toEqual([]);
  });

  it('without an estimate a 40,000-byte text is refused and a 20,000-byte one runs', async () => {
    backend({
      estimate_ostrel_execution: () => {
        throw new Error('no estimate');
      },
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await decideStart(recipe('summarize'), context('a'.repeat(40_000)))).toMatchObject({ kind: 'refused', error: { message: NO_ESTIMATE_MESSAGE, recoverable: true } });
    expect(await decideStart(recipe('summarize'), context('a'.repeat(20_000)))).toMatchObject({ kind: 'execute', estimate: null });
  });

  it('variables or an input that cannot be split wait for the dialog; a chain failure names the recipe', async () => {
    const fake = backend({
      resolve_ostrel_chain: () => ({ chain: { steps: [] }, modal_schema: { fields: [{ name: 'tone', var_def: { type: 'text' }, qualified_name: 'refine.tone' }] } }),
    });
    expect(await decideStart(recipe('refine'), context('x'))).toMatchObject({ kind: 'dialog', pending: { variables: { tone: { type: 'text' } }, qualifiedLabels: { tone: 'refine.tone' } } });
    fake.handlers.resolve_ostrel_chain = () => ({ chain: { steps: [] }, modal_schema: { fields: [] } });
    fake.handlers.estimate_ostrel_execution = () => ({ will_batch: true, execution_available: false });
    expect((await decideStart(recipe('refine'), context('x'))).kind).toBe('dialog');
    fake.handlers.resolve_ostrel_chain = () => {
      throw new Error("Chain step references missing Ostrel 'gone'");
    };
    expect(await decideStart(recipe('pipe', { name: 'Pipe' }), context('x'))).toMatchObject({ kind: 'refused', error: { message: `Ostrel "Pipe" couldn't be invoked: Chain step references missing Ostrel 'gone'` } });
  });

  it('a Playbook Check recipe is not run here', async () => {
    const fake = backend();
    expect(await decideStart(recipe('playbook-check', { output: { type: 'playbook_verdicts' } }), context('x'))).toEqual({ kind: 'playbook' });
    expect(fake.calls).toEqual([]);
  });
});

describe('a run', () => {
  it('shows a progress card as the chat anchor, which becomes the text card; the recipe is recent and no longer running', async () => {
    backend();
    const id = execute(request('doc-1'));
    const [card] = chat.getMessages('doc-1');
    expect(card).toMatchObject({ messageType: 'execution_progress', status: 'executing', source: { type: 'ostrel', ostrelId: 'summarize' } });
    expect(useOstrelsUiStore.getState().executingOstrels['doc-1']).toBe('summarize');
    expect((await finished(id))?.status).toBe('completed');
    expect(chat.getMessage('doc-1', card!.id)).toMatchObject({ messageType: 'text_result', status: 'completed', textResult: { text: 'The answer.' } });
    expect(useOstrelsUiStore.getState().recentOstrels[0]).toBe('summarize');
    expect(useOstrelsUiStore.getState().executingOstrels['doc-1']).toBeUndefined();
    // Its file is not the one in the editor: the document is marked as finished in the background.
    expect(useBackgroundMarksStore.getState().completed['doc-1']).toBe(true);
  });

  it.each([
    ['pending acceptances', { settled: true, pending: [{ id: 'terms', version: '2', title: 'Terms', language: 'en', order: 1, previously_accepted_version: null }] }, 'Cannot execute Ostrel: 1 legal document(s) still pending acceptance'],
    ['acceptances that could not be read', { settled: false, pending: [] }, LEGAL_UNREAD],
  ])('is refused while there are %s', (_name, legal, message) => {
    const fake = backend();
    useLegalStore.setState(legal);
    expect(() => execute(request('doc-legal'))).toThrow(message);
    expect(chat.getMessages('doc-legal')).toEqual([]);
    expect(fake.calls).toEqual([]);
  });

  it('a failure turns the card into an error card with its type', async () => {
    backend({
      chat: () => {
        throw new Error('Request timeout');
      },
    });
    const onError = vi.fn();
    const id = execute(request('doc-2', { onError }));
    await finished(id);
    expect(chat.getMessages('doc-2')[0]).toMatchObject({ status: 'error', executionProgress: { errorMessage: 'Request timed out. Please try again.', errorType: 'timeout' } });
    expect(onError).toHaveBeenCalledTimes(1);
  });

  it('a missing model removes the card and asks for the action instead', async () => {
    backend({
      chat: () => {
        throw new Error('No chat model installed');
      },
    });
    const onActionRequired = vi.fn();
    await finished(execute(request('doc-3', { onActionRequired })));
    expect(chat.getMessages('doc-3')).toEqual([]);
    expect(onActionRequired).toHaveBeenCalledWith(expect.objectContaining({ type: 'local_model_required' }), expect.objectContaining({ ostrelId: 'summarize' }));
  });

  it('a selection run whose answer is blank changes nothing; a good one waits as a deferred replacement', async () => {
    const fake = backend({ chat: () => ({ content: '   ', model: 'tiny' }) });
    await finished(execute(request('doc-4', { selectionText: 'old words', context: context('old words') })));
    expect(chat.getMessages('doc-4')[0]).toMatchObject({ status: 'error', executionProgress: { errorMessage: EMPTY_SELECTION_RESULT, errorType: 'parse_error' } });
    expect(stagedEditsStore.getState().deferredMutations['doc-4']).toBeUndefined();

    fake.handlers.chat = () => ({ content: 'new words', model: 'tiny' });
    await finished(execute(request('doc-5', { selectionText: 'old words', context: context('old words') })));
    expect(stagedEditsStore.getState().deferredMutations['doc-5']?.mutations).toEqual([{ type: 'replace', find: 'old words', replace: 'new words' }]);
    expect(chat.getMessages('doc-5')[0]).toMatchObject({ messageType: 'edit_review_result', editReviewResult: { summary: 'SUMMARIZE — applied to selection (deferred)', editCount: 1, status: 'pending' } });
  });

  it('a selection run cut at the length limit is not staged', async () => {
    backend({ chat: () => ({ content: 'half of it', model: 'tiny', stop_reason: 'max_tokens' }) });
    await finished(execute(request('doc-6', { selectionText: 'old', context: context('old') })));
    expect(chat.getMessages('doc-6')[0]).toMatchObject({ status: 'error', executionProgress: { errorType: 'llm_error' } });
    expect(stagedEditsStore.getState().deferredMutations['doc-6']).toBeUndefined();
  });

  it('cancelling a running chain removes its card and record and sends both cancels', async () => {
    let answer: (value: unknown) => void = () => undefined;
    const fake = backend({ chat: () => new Promise((resolve) => (answer = resolve)) });
    const id = execute(request('doc-7', { chainSteps: [{ ostrel_id: 'extract' }, { ostrel_id: 'summarize' }] }));
    for (let turn = 0; turn < 20 && !fake.calls.some((call) => call.command === 'chat'); turn += 1) await settle();
    cancel(id);
    await settle();
    expect(chat.getMessages('doc-7')).toEqual([]);
    expect(useOstrelExecutionStore.getState().getExecution(id)).toBeUndefined();
    expect(fake.calls.filter((call) => call.command.startsWith('cancel_')).map((call) => [call.command, call.args])).toEqual([
      ['cancel_chat', { documentId: 'doc-7' }],
      ['cancel_ostrel_batch', { executionId: id }],
    ]);
    answer({ content: 'late', model: 'tiny' });
    await settle();
    expect(chat.getMessages('doc-7')).toEqual([]);
  });
});

describe('the run records', () => {
  it('the sixth finished run pushes out the oldest finished one, never a running one', () => {
    const store = useOstrelExecutionStore.getState();
    const record = (id: string, startedAt: number, status: ExecutionRecord['status']): ExecutionRecord => ({
      id, documentId: 'd', startDocumentId: 'd', filePath: null, ostrelId: 'r', ostrelItem: recipe('r'), status, progressMessageId: null, selectionText: null, startedAt,
    });
    store.registerExecution(record('running', 0, 'running'));
    for (let index = 1; index <= KEPT_FINISHED_RUNS + 1; index += 1) store.registerExecution(record(`done-${index}`, index, 'completed'));
    const ids = Object.keys(useOstrelExecutionStore.getState().executions).sort();
    expect(ids).toEqual(['done-2', 'done-3', 'done-4', 'done-5', 'done-6', 'running']);
  });
});

describe('inserting at the caret', () => {
  const anchor = 'a'.repeat(55) + 'cdefg';
  it.each([
    ['the anchor still before the caret', `${anchor}|rest`, anchor.length, anchor, anchor.length],
    ['no anchor', 'abc', 2, '', 2],
    ['a caret beyond the text', 'abc', 10, '', 3],
    ['text typed before the caret', `XX${anchor}rest`, anchor.length, anchor, anchor.length + 2],
    ['the nearest of two occurrences', `${anchor}....${anchor}`, anchor.length * 2 + 3, anchor, anchor.length * 2 + 4],
    ['an anchor that is gone', 'nothing like it', 5, anchor, 5],
  ])('with %s', (_name, text, pos, anchorText, expected) => expect(insertPosition(text, pos, anchorText)).toBe(expected));

  it('turns results into Markdown', () => {
    expect(resultMarkdown({ type: 'text', content: '  Para.  ' })).toBe('Para.');
    expect(resultMarkdown({ type: 'list', items: [' one ', '', 'two'] })).toBe('- one\n- two');
    expect(resultMarkdown({ type: 'json', data: { a: 1 } })).toBe('```json\n{\n  "a": 1\n}\n```');
    expect(resultMarkdown({ type: 'list', items: [] })).toBeNull();
  });
});
