import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { chatStore } from '../chat/chatStore';
import { showDocumentChat } from './showChat';
import type { ChatEntry } from '../chat/types';

const entry = (documentId: string, messageType: ChatEntry['messageType']): ChatEntry => ({
  id: `${documentId}-${messageType}`,
  documentId,
  messageType,
  source: { type: 'assistant' },
  createdAt: '2026-01-01T00:00:00.000Z',
  isActive: false,
});

describe('showing a chat', () => {
  beforeEach(() => {
    chatStore.setState({
      documents: { 'doc-check': [entry('doc-check', 'playbook_result')], 'doc-plain': [entry('doc-plain', 'assistant')], 'virtual://draft-1': [entry('virtual://draft-1', 'playbook_result')] },
      loaded: { 'doc-check': true, 'doc-plain': true, 'virtual://draft-1': true },
    });
  });

  it('reads the file’s playbook exceptions again only for a saved file whose chat holds a playbook result', async () => {
    const fake = installFakeBackend({ playbook_exceptions_read: () => ({ exceptions: [] }) });
    await showDocumentChat('doc-check', null, '/w/lease.md');
    await showDocumentChat('doc-plain', null, '/w/memo.md');
    await showDocumentChat('virtual://draft-1', null, 'virtual://draft-1');
    await vi.waitFor(() => expect(fake.calls.filter((call) => call.command === 'playbook_exceptions_read').map((call) => call.args)).toEqual([{ path: '/w/lease.md' }]));
  });
});
