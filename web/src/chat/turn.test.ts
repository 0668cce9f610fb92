import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { useAuthStore } from '../auth/authStore';
import { chat, chatStore } from './chatStore';
import { useChatTarget } from './chatTarget';
import { submitChat } from './submit';
import { choiceReply, retryChatOnCloud, reviewReport } from './replies';
import { resumeAgent, retryFailedTurn } from './turn';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useBackgroundMarksStore } from '../documents/backgroundMarks';
import type { AuthSession } from '../auth/authBackend';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() }) }));

const DOC = 'virtual://draft-1';

interface Turn {
  readonly message: string;
  readonly provider: string;
  readonly savedBefore: number;
}

describe('a chat turn', () => {
  let turns: Turn[];
  let saved: number;
  let finishTurn: (() => void)[];
  let failTurn: ((message: string) => void)[];
  let commits: string[];

  beforeEach(() => {
    turns = [];
    saved = 0;
    finishTurn = [];
    failTurn = [];
    commits = [];
    installFakeBackend({
      save_chat_message: async () => {
        await new Promise((resolve) => setTimeout(resolve, 5));
        saved += 1;
      },
      save_chat_messages_batch: () => null,
      delete_chat_message: () => null,
      local_engine_status: () => ({ health: 'stopped', models: [{ id: 'm', display_name: 'M' }] }),
      commit_document_id: (args) => {
        commits.push((args as { filePath: string }).filePath);
        return { id: 'doc_disk0000001', diskIdChanged: true };
      },
      rekey_chat_messages: () => null,
      cancel_chat: () => null,
      gc_chat_attachments: () => null,
      list_indexed_documents: () => [],
      chat_document_with_tools: (args) => {
        const { message, provider } = args as { message: string; provider: string };
        turns.push({ message, provider, savedBefore: saved });
        return new Promise((resolve, reject) => {
          finishTurn.push(() => resolve({ content: `answer to ${message}`, tool_calls: [], mutations: [] }));
          failTurn.push((text) => reject(new Error(text)));
        });
      },
    });
    chatStore.setState({ documents: {}, loadingDocuments: {}, queuedMessages: {}, inflight: {}, anchorMessages: {} });
    useChatTarget.getState().set({ path: DOC, documentId: DOC, title: 'Untitled' });
    useAiSettingsStore.setState({ llmMode: 'cloud', localChatModel: null });
    useAuthStore.setState({ session: { access_token: 'token' } as AuthSession });
  });
  afterEach(() => useAuthStore.setState({ session: null }));

  const until = (check: () => boolean) => vi.waitFor(() => expect(check()).toBe(true));
  const settleTurn = () => new Promise((resolve) => setTimeout(resolve, 20));
  const contents = (type: string) => chat.getMessages(DOC).filter((entry) => entry.messageType === type).map((entry) => entry.content);

  it('waits for the chat’s saves, then queues what is typed meanwhile and sends it in order', async () => {
    expect(await submitChat('one')).toBe(true);
    await until(() => turns.length === 1);
    expect(turns[0]!.savedBefore).toBe(1);
    expect(await submitChat('two')).toBe(true);
    expect(await submitChat('three')).toBe(true);
    expect(chat.getQueue(DOC).map((message) => message.content)).toEqual(['two', 'three']);
    finishTurn.shift()!();
    await until(() => turns.length === 2);
    finishTurn.shift()!();
    await until(() => turns.length === 3);
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading(DOC));
    expect(turns.map((turn) => turn.message)).toEqual(['one', 'two', 'three']);
    expect(contents('user')).toEqual(['one', 'two', 'three']);
    expect(contents('assistant')).toEqual(['answer to one', 'answer to two', 'answer to three']);
  });

  it('writes the id into a file first, then sends the message once under the id the file kept', async () => {
    useChatTarget.getState().set({ path: '/w/lease.md', documentId: 'doc_session0001', title: 'lease.md' });
    chat.setDraft('doc_session0001', 'draft');
    expect(await submitChat('hello')).toBe(true);
    await until(() => turns.length === 1);
    expect(commits).toEqual(['/w/lease.md']);
    expect(chat.getMessages('doc_disk0000001').map((entry) => entry.content)).toEqual(['hello']);
    expect(chat.getDraft('doc_disk0000001')).toBe('draft');
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading('doc_disk0000001'));
    expect(await submitChat('again')).toBe(true);
    await until(() => turns.length === 2);
    expect(commits).toHaveLength(1);
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading('doc_disk0000001'));
  });

  it('gives a stopped message back, and a turn that ends after the Stop leaves the next turn alone', async () => {
    await submitChat('first');
    await until(() => turns.length === 1);
    expect(await chat.cancelChat(DOC)).toBe('first');
    expect(chat.getMessages(DOC)).toEqual([]);
    await submitChat('second');
    await until(() => turns.length === 2);
    finishTurn.shift()!();
    await settleTurn();
    expect(chat.isDocumentLoading(DOC)).toBe(true);
    expect(chatStore.getState().inflight[DOC]?.content).toBe('second');
    expect(contents('assistant')).toEqual([]);
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading(DOC));
    expect(contents('assistant')).toEqual(['answer to second']);
  });

  // The stopped turn's late failure arrives while the next question runs; the next question then
  // ends with its own answer or its own failure.
  it.each([
    ['answered', (fail: (message: string) => void, finish: () => void) => finish(), 'assistant', 'answer to second'],
    ['failed', (fail: (message: string) => void) => fail('The cloud is down.'), 'execution_progress', 'The cloud is down.'],
  ])('drops a stopped turn’s late failure; the next question is %s on its own', async (_name, end, type, shown) => {
    await submitChat('first');
    await until(() => turns.length === 1);
    await chat.cancelChat(DOC);
    await submitChat('second');
    await until(() => turns.length === 2);
    failTurn.shift()!('The local model did not respond within 280s');
    finishTurn.shift();
    await settleTurn();
    expect(chat.isDocumentLoading(DOC)).toBe(true);
    expect(chat.getMessages(DOC).map((entry) => entry.messageType)).toEqual(['user']);
    end(failTurn.shift()!, finishTurn.shift()!);
    await until(() => !chat.isDocumentLoading(DOC));
    const entries = chat.getMessages(DOC);
    expect(entries.map((entry) => entry.messageType)).toEqual(['user', type]);
    const last = entries[1]!;
    expect(type === 'assistant' ? last.content : last.executionProgress?.errorMessage).toBe(shown);
    expect(JSON.stringify(entries)).not.toContain('280s');
  });

  it('shows a failed turn as an error entry, not as an answer, and asks the same question again on Retry', async () => {
    await submitChat('question');
    await until(() => turns.length === 1);
    failTurn.shift()!('');
    finishTurn.shift();
    await until(() => !chat.isDocumentLoading(DOC));
    const error = chat.getMessages(DOC)[1]!;
    expect(error).toMatchObject({ messageType: 'execution_progress', source: { type: 'assistant' }, status: 'error', executionProgress: { errorMessage: 'Failed to get response' } });
    expect(contents('assistant')).toEqual([]);
    const retried = retryFailedTurn(DOC, error.id);
    await until(() => turns.length === 2);
    expect(turns[1]!.message).toBe('question');
    finishTurn.shift()!();
    await retried;
    expect(chat.getMessages(DOC).map((entry) => [entry.messageType, entry.content])).toEqual([
      ['user', 'question'],
      ['assistant', 'answer to question'],
    ]);
  });

  it('marks the document finished when its turn ends while another document is shown, not after a Stop', async () => {
    const finished = () => useBackgroundMarksStore.getState().completed[DOC] === true;
    useBackgroundMarksStore.setState({ completed: {} });
    useCurrentDocumentStore.getState().setDocument(DOC, '', true);
    await submitChat('shown');
    await until(() => turns.length === 1);
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading(DOC));
    expect(finished()).toBe(false);

    await submitChat('stopped');
    await until(() => turns.length === 2);
    useCurrentDocumentStore.getState().setDocument('/w/other.md', '', true);
    await chat.cancelChat(DOC);
    finishTurn.shift()!();
    await settleTurn();
    expect(finished()).toBe(false);

    await submitChat('away');
    await until(() => turns.length === 3);
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading(DOC));
    expect(finished()).toBe(true);
    useCurrentDocumentStore.getState().setDocument(null, '', false);
  });

  it('queues a reply to the agent while a turn runs instead of starting a second turn', async () => {
    await submitChat('one');
    await until(() => turns.length === 1);
    await resumeAgent('User answered:\n- Tone: formal');
    expect(turns).toHaveLength(1);
    finishTurn.shift()!();
    await until(() => turns.length === 2);
    expect(turns[1]!.message).toBe('User answered:\n- Tone: formal');
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading(DOC));
  });

  it('shows the sign-in card without a session, sends nothing and drops the queue', async () => {
    useAuthStore.setState({ session: null });
    chat.enqueueMessage(DOC, 'later');
    await submitChat('hello');
    await until(() => !chat.isDocumentLoading(DOC));
    expect(turns).toEqual([]);
    expect(chat.getMessages(DOC).map((entry) => entry.messageType)).toEqual(['user', 'blocker_result']);
    expect(chat.getMessages(DOC)[1]!.blockerResult!.title).toBe('Sign in to use Cloud AI');
    expect(chat.getQueue(DOC)).toEqual([]);
  });

  it('asks for a chat model in local mode and sends the same message on the cloud afterwards, once', async () => {
    useAiSettingsStore.setState({ llmMode: 'local', localChatModel: null });
    await submitChat('hello');
    await until(() => chat.getMessages(DOC).some((entry) => entry.messageType === 'blocker_result'));
    expect(chat.getMessages(DOC)[1]!.blockerResult).toMatchObject({ title: 'Choose a chat model', actions: [{ id: 'choose-model', type: 'choose_model' }] });
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    retryChatOnCloud(DOC, 'Untitled');
    await until(() => turns.length === 1);
    expect(turns[0]).toMatchObject({ message: 'hello', provider: 'Cloud' });
    finishTurn.shift()!();
    await until(() => !chat.isDocumentLoading(DOC));
    expect(chat.getMessages(DOC).map((entry) => entry.messageType)).toEqual(['user', 'assistant']);
  });
});

describe('replies to the agent', () => {
  const edit = (oldText: string, newText: string) => ({ type: 'replace' as const, oldText, newText });
  it.each([
    [[edit('a', 'b'), edit('c', 'd')], [], 'User reviewed edits: Accepted all 2 changes.'],
    [[], [edit('a', 'b')], 'User reviewed edits: Rejected all 1 changes.'],
    [[edit('a', 'b')], [edit('x'.repeat(40), 'y')], `User reviewed edits: Accepted 1/2 changes.\n- Rejected: replace '${'x'.repeat(30)}' → 'y'`],
  ])('the review report %#', (accepted, rejected, text) => {
    expect(reviewReport(accepted, rejected)).toBe(text);
  });

  it('writes answers one per line, the workspace consent on its own form', () => {
    const choice = {
      status: 'pending' as const,
      prompts: [
        { id: 'tone', question: ' Which\n tone? ', type: 'choice' as const },
        { id: 'note', question: 'Anything else?', type: 'text' as const },
        { id: 'semantic_search_all', question: 'Search everything?', type: 'confirm' as const },
      ],
    };
    expect(choiceReply(choice, { tone: 'formal', semantic_search_all: 'yes' }, true)).toBe('User answered:\n- Which tone?: formal\n- Anything else?: (no answer)\nWORKSPACE_SEARCH_CONSENT: yes');
    expect(choiceReply(choice, {}, false)).toContain('- Search everything?: (no answer)');
  });
});
