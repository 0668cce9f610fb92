// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { PropertiesPanel } from './PropertiesPanel';

afterEach(() => {
  cleanup();
  setIpcClient(null);
  vi.restoreAllMocks();
});

function backend() {
  const updates: unknown[] = [];
  installFakeBackend({
    get_document_details: () => ({ summary: '', tags: ['legal'], properties: [], memory: {}, id: 'doc_1' }),
    update_document_details: (args) => {
      updates.push((args as { updates: unknown }).updates);
      return '/w/a.md';
    },
    playbook_exceptions_read: () => ({ exceptions: [], trusted: true, hash: '' }),
  });
  return updates;
}

describe('the properties panel', () => {
  it('writes a description typed just before the panel closes instead of dropping it', async () => {
    const updates = backend();
    const onClose = vi.fn();
    const view = render(<PropertiesPanel path="/w/a.md" anchor={null} onClose={onClose} />);
    const description = await screen.findByRole('textbox', { name: 'Description' });
    fireEvent.change(description, { target: { value: 'Signed copy' } });
    expect(updates).toEqual([]);
    act(() => {
      fireEvent.keyDown(document, { key: 'Escape' });
    });
    expect(onClose).toHaveBeenCalled();
    view.unmount();
    await waitFor(() => expect(updates).toEqual([{ summary: 'Signed copy' }]));
  });

  it('adds a trimmed lower-case tag and sends the whole list', async () => {
    const updates = backend();
    render(<PropertiesPanel path="/w/a.md" anchor={null} onClose={() => undefined} />);
    const input = await screen.findByRole('textbox', { name: 'Add tag' });
    fireEvent.change(input, { target: { value: '  Urgent ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(updates).toEqual([{ tags: ['legal', 'urgent'] }]));
    expect(screen.getByTitle('Remove tag "urgent"')).toBeTruthy();
  });
});
