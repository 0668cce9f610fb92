import { beforeEach, describe, expect, it } from 'vitest';
import { createSupportDraftStore, SUPPORT_DRAFT_KEY } from './supportDraftStore';

const storage = new Map<string, string>();
(globalThis as { localStorage?: Storage }).localStorage = {
  getItem: (key: string) => storage.get(key) ?? null,
  setItem: (key: string, value: string) => void storage.set(key, value),
  removeItem: (key: string) => void storage.delete(key),
} as Storage;

describe('support draft', () => {
  beforeEach(() => storage.clear());

  it('restores the text fields and counts the screenshots it lost', () => {
    storage.set(SUPPORT_DRAFT_KEY, JSON.stringify({ kind: 'idea', message: 'hi', email: 'a@b.c', includeDiagnostics: false, context: null, imageCount: 2 }));
    const state = createSupportDraftStore().getState();
    expect(state).toMatchObject({ kind: 'idea', message: 'hi', email: 'a@b.c', includeDiagnostics: false, images: [], lostImageCount: 2 });
  });

  it('asks before replacing the context of a draft with text, and takes it on an empty one', () => {
    const store = createSupportDraftStore();
    store.getState().prefill({ context: { source: 'settings', summary: 'Opened from Settings.' } });
    expect(store.getState().context?.source).toBe('settings');
    store.getState().update({ message: 'text' });
    store.getState().prefill({ kind: 'problem', context: { source: 'engine_error', summary: 'boom' } });
    expect(store.getState()).toMatchObject({ context: { source: 'settings' }, pendingContext: { source: 'engine_error' }, focusNonce: 2 });
    store.getState().acceptPendingContext();
    expect(store.getState()).toMatchObject({ context: { source: 'engine_error' }, pendingContext: null });
  });

  it('a failed send keeps the draft; editing clears the failure; a prefill after sending starts afresh', () => {
    const store = createSupportDraftStore();
    store.getState().update({ message: 'keep me', email: 'a@b.c' });
    store.getState().markSending();
    store.getState().markFailed('offline');
    expect(store.getState()).toMatchObject({ status: 'failed', failure: 'offline', message: 'keep me' });
    store.getState().update({ message: 'keep me!' });
    expect(store.getState()).toMatchObject({ status: 'idle', failure: null });
    store.getState().markSent('R1', false);
    expect(store.getState()).toMatchObject({ status: 'sent', sentShortId: 'R1', message: '', email: 'a@b.c' });
    store.getState().prefill({});
    expect(store.getState()).toMatchObject({ status: 'idle', sentShortId: null });
  });
});
