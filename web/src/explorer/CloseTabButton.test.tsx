// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { chat, chatStore } from '../chat/chatStore';
import { primeDocumentIdCache } from '../documents/documentIds';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { useOstrelsUiStore } from '../ostrels/catalogue';
import { markCompletedIfBackground, useBackgroundMarksStore } from '../documents/backgroundMarks';
import { candidatesStore } from '../suggestedFixes/candidatesStore';
import { CloseTabButton } from './CloseTabButton';

const PATH = '/ws/contract.md';
const ID = 'doc-contract';

beforeEach(() => {
  primeDocumentIdCache(PATH, ID);
  useCurrentDocumentStore.setState({ filePath: '/ws/other.md' });
});
afterEach(async () => {
  cleanup();
  chat.setLoading(ID, false);
  chat.clearInflightUserMessage(ID);
  chat.setDraft(ID, '');
  useOstrelsUiStore.setState({ executingOstrels: {} });
  const fixes = candidatesStore.getState().active[ID];
  if (fixes !== undefined) candidatesStore.getState().cancelCandidates(fixes.id);
  useBackgroundMarksStore.setState({ completed: {} });
  await chat.flushSaves();
  setIpcClient(null);
});

const button = (onClose = vi.fn()) => {
  render(<CloseTabButton path={PATH} title="contract.md" onClose={onClose} />);
  return { element: screen.getByRole('button'), onClose };
};

describe('the close button of an Open Files row', () => {
  it.each([
    ['chat answering', () => chat.setLoading(ID, true), 'Cancel AI chat'],
    ['a recipe running', () => useOstrelsUiStore.setState({ executingOstrels: { [ID]: 'summarize' } }), 'Running ostrel...'],
    ['fixes being generated', () => candidatesStore.getState().openCandidates(ID, { from: 0, to: 4, oldText: 'Text' }), 'Generating suggestions...'],
    ['a background result', () => markCompletedIfBackground(ID, PATH), 'Finished'],
    ['nothing going on', () => undefined, 'Close file'],
  ])('tells %s', (_case, arrange, title) => {
    arrange();
    expect(button().element.getAttribute('title')).toBe(title);
  });

  it('a chat answering wins over a running recipe and a finished mark', () => {
    useOstrelsUiStore.setState({ executingOstrels: { [ID]: 'summarize' } });
    markCompletedIfBackground(ID, PATH);
    chat.setLoading(ID, true);
    expect(button().element.getAttribute('title')).toBe('Cancel AI chat');
  });

  it('cancels the chat instead of closing, and the unanswered message goes to the draft of a document not shown', async () => {
    const fake = installFakeBackend({ cancel_chat: () => null, delete_chat_message: () => null });
    chat.setDraft(ID, 'and also');
    chat.setLoading(ID, true);
    chat.setInflightUserMessage(ID, 'm1', 'Summarise the terms');
    const { element, onClose } = button();
    await act(async () => {
      fireEvent.click(element);
      for (let turn = 0; turn < 10; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(onClose).not.toHaveBeenCalled();
    expect(fake.calls.some((call) => call.command === 'cancel_chat')).toBe(true);
    expect(chat.getDraft(ID)).toBe('and also Summarise the terms');
    expect(chatStore.getState().loadingDocuments[ID]).toBeUndefined();
    expect(element.getAttribute('title')).toBe('Close file');
  });

  it('closes the tab otherwise, and hovering clears a finished mark', () => {
    markCompletedIfBackground(ID, PATH);
    const { element, onClose } = button();
    fireEvent.pointerEnter(element);
    expect(element.getAttribute('title')).toBe('Close file');
    fireEvent.click(element);
    expect(onClose).toHaveBeenCalledWith(PATH);
  });
});
