import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../ipc/testing';
import { createChatStore } from './chatStore';
import { SAVE_DELAY_MS } from './chatSaves';
import { fromRecord, toRecord } from './wire';
import type { ChatEntry, PendingAttachment } from './types';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const base = { id: 'm1', documentId: 'doc', createdAt: '2026-03-05T15:07:00.000Z' };

describe('the stored form', () => {
  const cases: [string, ChatEntry][] = [
    ['a user message with images', { ...base, messageType: 'user', source: { type: 'user' }, content: 'hi', attachments: [{ id: 'a'.repeat(64), mime: 'image/png', width: 2, height: 3, byteSize: 9 }], attachmentsOmitted: true }],
    ['an answer with its extras', { ...base, messageType: 'assistant', source: { type: 'assistant' }, content: 'x', thinking: 't', contentTruncation: { injectedWords: 5, totalWords: 9 }, memoryChanges: { addedRules: ['r'], rulesBefore: [] }, cutOff: true }],
    ['a plan card', { ...base, messageType: 'plan_result', source: { type: 'agent', toolName: 'create_plan' }, status: 'pending', planResult: { title: 'P', steps: [{ id: 's', description: 'd', status: 'pending' }], currentStepIndex: 0, createdAt: base.createdAt } }],
    ['an annotations result', { ...base, messageType: 'annotations_result', source: { type: 'agent', toolName: 'annotate' }, isActive: false, annotationsResult: { summary: 's', annotations: [{ id: 'n', type: 'highlight', color: '#f00', note: '', target: { type: 'range', start_offset: 0, end_offset: 2 } }] } }],
  ];
  it.each(cases)('%s comes back as it went', (_name, entry) => {
    expect(fromRecord(JSON.parse(JSON.stringify(toRecord(entry))))).toEqual(entry);
  });

  it('keeps the record keys in order and the first payload only, with the annotation count', () => {
    const record = toRecord({ ...cases[3]![1], blockerResult: { reason: 'r', title: 't', description: 'd', actions: [] } });
    expect(Object.keys(record)).toEqual(['id', 'documentId', 'messageType', 'source', 'createdAt', 'content', 'thinking', 'resultData', 'toolCalls', 'attachments', 'inputContext', 'status', 'isActive', 'annotationCount']);
    expect(Object.keys(record.resultData!)).toEqual(['annotationsResult']);
    expect(record.annotationCount).toBe(1);
    expect(toRecord({ ...base, messageType: 'user', source: { type: 'user' } }).resultData).toBeNull();
  });

  it('takes cutOff back only when it is exactly true', () => {
    const record = { ...toRecord({ ...base, messageType: 'assistant', source: { type: 'assistant' } }), resultData: { cutOff: 'yes' } };
    expect(fromRecord(record)).not.toHaveProperty('cutOff');
  });
});

describe('the chat store', () => {
  let backend: ReturnType<typeof installFakeBackend>;
  let saved: unknown[];
  let failSaves: boolean;

  beforeEach(() => {
    vi.useFakeTimers();
    saved = [];
    failSaves = false;
    backend = installFakeBackend({
      save_chat_message: (args) => {
        if (failSaves) throw new Error('disk full');
        saved.push((args as { message: unknown }).message);
      },
      save_chat_messages_batch: (args) => {
        if (failSaves) throw new Error('disk full');
        saved.push(...(args as { messages: unknown[] }).messages);
      },
      get_chat_messages: () => [
        toRecord({ ...base, id: 'run', messageType: 'execution_progress', source: { type: 'assistant' }, status: 'executing' }),
        toRecord({ ...base, id: 'failed', messageType: 'execution_progress', source: { type: 'assistant' }, status: 'error' }),
      ],
      delete_chat_message: () => null,
      gc_chat_attachments: () => null,
      clear_chat_messages: () => null,
    });
  });
  afterEach(() => vi.useRealTimers());

  const settle = async () => {
    for (let round = 0; round < 5; round += 1) await vi.advanceTimersByTimeAsync(0);
  };

  it('saves an entry updated three times within the delay once, with its last state', async () => {
    const store = createChatStore();
    const id = store.actions.addMessage('doc', { messageType: 'assistant', source: { type: 'assistant' }, content: 'a' });
    await settle();
    saved = [];
    for (const content of ['b', 'c', 'd']) {
      store.actions.updateMessage('doc', id, { content });
      await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS / 2);
    }
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({ id, content: 'd' });
  });

  it('tells a failed save once and writes the entry again with the next save', async () => {
    const store = createChatStore();
    failSaves = true;
    const first = store.actions.addMessage('doc', { messageType: 'user', source: { type: 'user' }, content: 'one' });
    store.actions.addMessage('doc', { messageType: 'user', source: { type: 'user' }, content: 'two' });
    await settle();
    expect(toast.error).toHaveBeenCalledTimes(1);
    failSaves = false;
    store.actions.addMessage('doc', { messageType: 'user', source: { type: 'user' }, content: 'three' });
    await settle();
    expect(saved.map((record) => (record as { content: string }).content).sort()).toEqual(['one', 'three', 'two']);
    expect(saved.some((record) => (record as { id: string }).id === first)).toBe(true);
  });

  it('waits for waiting and running saves of a document when flushed', async () => {
    const store = createChatStore();
    const id = store.actions.addMessage('doc', { messageType: 'assistant', source: { type: 'assistant' }, content: 'a' });
    store.actions.updateMessage('doc', id, { content: 'late' });
    await store.actions.flushSaves('doc');
    expect(saved.at(-1)).toMatchObject({ id, content: 'late' });
  });

  it('reads the history once, without runs that were still going, and keeps entries added meanwhile', async () => {
    const store = createChatStore();
    await store.actions.loadMessages('doc');
    expect(store.actions.getMessages('doc').map((entry) => entry.id)).toEqual(['failed']);
    await store.actions.loadMessages('doc');
    expect(backend.calls.filter((call) => call.command === 'get_chat_messages')).toHaveLength(1);

    const other = createChatStore();
    other.actions.addMessage('early', { messageType: 'user', source: { type: 'user' }, content: 'first' });
    await other.actions.loadMessages('early');
    expect(other.actions.getMessages('early').map((entry) => entry.content)).toEqual(['first']);
  });

  it('refuses a sixth queued message and a ninth pending image', () => {
    const store = createChatStore();
    const answers = Array.from({ length: 6 }, (_, index) => store.actions.enqueueMessage('doc', `m${index}`));
    expect(answers).toEqual([true, true, true, true, true, false]);
    const image = (id: string): PendingAttachment => ({ id, data: new Blob(), objectUrl: `blob:${id}`, mime: 'image/png', width: 1, height: 1, byteSize: 0 });
    const images = Array.from({ length: 9 }, (_, index) => store.actions.addPendingAttachment('doc', image(`a${index}`)));
    expect(images.filter(Boolean)).toHaveLength(8);
  });

  it('moves a chat to a new id without deleting any stored row, the target keeping its own draft', async () => {
    const store = createChatStore();
    store.actions.addMessage('old', { messageType: 'user', source: { type: 'user' }, content: 'hello' });
    store.actions.addMessage('new', { messageType: 'user', source: { type: 'user' }, content: 'there' });
    store.actions.setDraft('old', 'old draft');
    store.actions.setDraft('new', 'new draft');
    store.actions.enqueueMessage('old', 'queued');
    await settle();
    saved = [];
    store.actions.migrateDocument('old', 'new');
    await settle();
    expect(store.actions.getMessages('new').map((entry) => [entry.content, entry.documentId])).toEqual([
      ['there', 'new'],
      ['hello', 'new'],
    ]);
    expect(store.actions.getMessages('old')).toEqual([]);
    expect(store.actions.getDraft('new')).toBe('new draft');
    expect(store.actions.getDraft('old')).toBe('');
    expect(store.actions.getQueue('new').map((message) => message.content)).toEqual(['queued']);
    expect(saved).toEqual([expect.objectContaining({ content: 'hello', documentId: 'new' })]);
    expect(backend.calls.map((call) => call.command)).not.toContain('clear_chat_messages');
  });

  it('records annotation note edits only when they differ from the note', () => {
    const store = createChatStore();
    const id = store.actions.addMessage('doc', {
      messageType: 'annotations_result',
      source: { type: 'agent', toolName: 'annotate' },
      annotationsResult: { summary: '', annotations: [{ id: 'n', type: 'highlight', color: '#f00', note: 'own', target: { type: 'pattern', pattern: 'x', match_all: false } }] },
    });
    const notes = () => store.actions.getMessage('doc', id)?.annotationsResult?.editedNotes;
    store.actions.updateAnnotationNote('doc', id, 'n', 'changed');
    expect(notes()).toEqual({ n: 'changed' });
    store.actions.updateAnnotationNote('doc', id, 'n', 'own');
    expect(notes()).toBeUndefined();
    store.actions.deleteAnnotationFromMessage('doc', id, 'n');
    store.actions.deleteAnnotationFromMessage('doc', id, 'n');
    expect(store.actions.getMessage('doc', id)?.annotationsResult?.deletedAnnotationIds).toEqual(['n']);
  });
});
