// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { useOstrelsUiStore, type OstrelItem } from '../catalogue';
import { RunOstrelStep, NO_INSERTABLE } from './RunOstrelStep';
import { sizeText } from './sourceSize';

const recipe = (id: string, name: string, type: OstrelItem['output']['type'] = 'text'): OstrelItem => ({ id, name, description: `${name} it`, output: { type } });

function catalogue(recipes: OstrelItem[], quick: string[] = []) {
  useOstrelsUiStore.setState({
    initialized: true,
    ostrels: new Map(recipes.map((item) => [item.id, item])),
    settings: {
      quick_actions: { enabled: true, items: quick },
      selection_toolbar: { enabled: true, items: [] },
      file_context_menu: { enabled: true, items: [] },
      command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
      shortcuts: {},
    },
  });
}

const settle = () => act(async () => {
  for (let turn = 0; turn < 5; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
});

beforeEach(() => useCurrentDocumentStore.getState().setDocument('/ws/a.md', 'Hello there.', true));
afterEach(() => {
  cleanup();
  setIpcClient(null);
});

describe('the insert menu\'s Run Ostrel step', () => {
  it('says so when no recipe gives insertable text', () => {
    catalogue([recipe('risk', 'Risk', 'traffic_light'), recipe('notes', 'Notes', 'annotations')]);
    render(<RunOstrelStep selectionText={null} onRun={vi.fn()} onClose={vi.fn()} />);
    expect(screen.getByText(NO_INSERTABLE)).toBeTruthy();
  });

  it('lists quick actions first, measures this document, runs it, and backs out with Escape', async () => {
    installFakeBackend({ estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }) });
    catalogue([recipe('zeta', 'Zeta'), recipe('alpha', 'Alpha', 'list'), recipe('mid', 'Mid', 'json')], ['mid']);
    const onRun = vi.fn();
    const onClose = vi.fn();
    render(<RunOstrelStep selectionText={null} onRun={onRun} onClose={onClose} />);
    const list = screen.getByRole('listbox', { name: 'Ostrels' });
    expect(screen.getAllByRole('option').map((option) => option.firstChild?.textContent)).toEqual(['Mid', 'Alpha', 'Zeta']);
    fireEvent.keyDown(list, { key: 'ArrowUp' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(screen.getByRole('button', { name: 'Change source' }).textContent).toBe('Source: This document ▾');
    await settle();
    expect(screen.getByTestId('source-size').textContent).toBe('12 B of text');
    fireEvent.click(screen.getByRole('button', { name: 'Run' }));
    expect(onRun).toHaveBeenCalledWith(expect.objectContaining({ id: 'zeta' }), expect.objectContaining({ contentBytes: 12, selectionText: null }));
    fireEvent.keyDown(screen.getByRole('button', { name: 'Run' }), { key: 'Escape' });
    fireEvent.keyDown(screen.getByRole('listbox', { name: 'Ostrels' }), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('refuses a selection too long for the local context window', async () => {
    installFakeBackend({ estimate_ostrel_execution: () => ({ will_batch: true, execution_available: false, local_ctx_unavailable: true }) });
    catalogue([recipe('zeta', 'Zeta')]);
    render(<RunOstrelStep selectionText="A long passage" onRun={vi.fn()} onClose={vi.fn()} />);
    fireEvent.click(screen.getByRole('option'));
    expect(screen.getByRole('button', { name: 'Change source' }).textContent).toBe('Source: Selection ▾');
    await settle();
    expect(screen.getByTestId('source-size').textContent).toBe('Too long for the local model’s context window.');
    expect((screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [512, '512 B'],
    [1536, '2 KB'],
    [5 * 1024 * 1024 + 200_000, '5.2 MB'],
  ])('tells %i bytes as %s', (bytes, text) => expect(sizeText(bytes)).toBe(text));
});
