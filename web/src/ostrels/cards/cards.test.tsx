// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { chat } from '../../chat/chatStore';
import type { ChatEntry, NewChatEntry } from '../../chat/types';
import { markersFromMessage, markersStore, type MarkerMessage } from '../../markers/api';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useOstrelsUiStore } from '../catalogue';
import { OstrelResultCard } from './OstrelResultCard';
import { resultActions } from './resultActions';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const SOURCE = { type: 'ostrel' as const, ostrelId: 'summarize', ostrelName: 'Summarize' };
let counter = 0;

function add(documentId: string, entry: Omit<NewChatEntry, 'source'>): ChatEntry {
  counter += 1;
  const id = chat.addMessage(documentId, { source: SOURCE, status: 'completed', ...entry, id: `m${counter}` });
  return chat.getMessage(documentId, id) as ChatEntry;
}

beforeEach(() => {
  installFakeBackend({ save_chat_message: () => null, save_chat_messages_batch: () => null });
  useOstrelsUiStore.setState({
    ostrels: new Map([
      ['summarize', { id: 'summarize', name: 'Summarize', output: { type: 'text' } }],
      ['translate', { id: 'translate', name: 'Translate', output: { type: 'text' } }],
      ['risk', { id: 'risk', name: 'Risk', output: { type: 'traffic_light' } }],
    ]),
    settings: {
      quick_actions: { enabled: true, items: ['translate'] },
      selection_toolbar: { enabled: true, items: [] },
      file_context_menu: { enabled: true, items: [] },
      command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
      shortcuts: {},
    },
    initialized: true,
  });
});
afterEach(async () => {
  cleanup();
  await chat.flushSaves();
  setIpcClient(null);
  vi.mocked(toast.warning).mockClear();
});

describe('a text card', () => {
  // Each case: what the result was made from, the editor's selection, and the card's first editing action.
  it.each([
    { made: 'the whole note', input: { type: 'document', documentId: 'doc-a' }, selection: null, action: 'Insert ▾' },
    { made: 'the whole note', input: { type: 'document', documentId: 'doc-a' }, selection: 'An unrelated paragraph.', action: 'Insert ▾' },
    { made: 'a selection', input: { type: 'selection', documentId: 'doc-a', selectionText: 'The long paragraph.' }, selection: 'The long paragraph.', action: 'Replace' },
    { made: 'a selection', input: { type: 'selection', documentId: 'doc-a', selectionText: 'The long paragraph.' }, selection: 'Another paragraph.', action: 'Insert ▾' },
    { made: 'a selection', input: { type: 'selection', documentId: 'doc-a', selectionText: 'The long paragraph.' }, selection: null, action: 'Insert ▾' },
  ])('made from $made, with $selection selected, offers $action', ({ input, selection, action }) => {
    const entry = add('doc-a', { messageType: 'text_result', textResult: { text: 'A summary.' }, inputContext: input });
    render(<OstrelResultCard entry={entry} documentId="doc-a" editorSelection={selection} />);
    expect(screen.getByRole('button', { name: action })).toBeTruthy();
  });

  it('offers the Run drop-down in its order', () => {
    const entry = add('doc-a', { messageType: 'text_result', textResult: { text: 'A summary.' } });
    render(<OstrelResultCard entry={entry} documentId="doc-a" editorSelection={null} />);
    fireEvent.click(screen.getByRole('button', { name: 'Run ▾' }));
    expect(screen.getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Regenerate', 'Translate', 'Summarize']);
  });

  it('is set aside and brought back by its toggle', () => {
    const entry = add('doc-b', { messageType: 'text_result', textResult: { text: 'x' } });
    render(<OstrelResultCard entry={entry} documentId="doc-b" editorSelection={null} />);
    fireEvent.click(screen.getByRole('button', { name: 'Result set aside' }));
    expect(chat.getMessage('doc-b', entry.id)?.status).toBe('dismissed');
  });
});

describe('an annotations card', () => {
  it('counts the quotes that were not found in the document', () => {
    const quotes = ['first clause', 'second clause', 'third clause', 'a quote the model made up'];
    const entry = add('doc-c', {
      messageType: 'annotations_result',
      isActive: true,
      annotationsResult: {
        summary: '4 annotations',
        annotations: quotes.map((pattern, index) => ({ id: `ann-c-${index}`, type: 'highlight', color: '#3b82f6', note: '', target: { type: 'pattern', pattern, match_all: false } })),
      },
    });
    markersStore.getState().addMarkers(markersFromMessage('doc-c', entry as ChatEntry & MarkerMessage), 'The first clause, the second clause and the third clause.');
    render(<OstrelResultCard entry={entry} documentId="doc-c" editorSelection={null} />);
    expect(screen.getByText('⚠ 3 of 4 highlights applied (1 fragment not found)')).toBeTruthy();
    expect(screen.getByText('4 highlights')).toBeTruthy();
  });
});

describe('the result actions', () => {
  it('warn instead of acting: Replace without an editor selection, Copy of a list with nothing ticked', async () => {
    const text = add('doc-d', { messageType: 'text_result', textResult: { text: 'x' } });
    const list = add('doc-d', { messageType: 'list_result', listResult: { items: [{ id: 'i1', label: 'one', selected: false }], listType: 'suggestions' } });
    const handle = resultActions('doc-d');
    await act(() => handle(text.id, 'replace'));
    expect(toast.warning).toHaveBeenCalledWith('Select text in the editor first');
    await act(() => handle(list.id, 'copy'));
    expect(toast.warning).toHaveBeenCalledWith('Nothing to copy');
  });
});
