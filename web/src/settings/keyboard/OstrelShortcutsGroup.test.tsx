// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useOstrelsUiStore } from '../../ostrels/catalogue';
import { OstrelShortcutsGroup } from './OstrelShortcutsGroup';

afterEach(() => {
  cleanup();
  setIpcClient(null);
});

const placement = { enabled: true, items: [] };

function backend() {
  return installFakeBackend({
    list_ostrels: () => [
      { id: 'translate', name: 'Translate', output: { type: 'text' }, meta: { builtin: true } },
      { id: 'mine', name: 'A custom one', output: { type: 'text' } },
      { id: 'broken', name: 'Broken', output: { type: 'text' }, broken_reasons: ['unknown variable'] },
    ],
    get_ostrels_ui_settings: () => ({
      quick_actions: placement,
      selection_toolbar: placement,
      file_context_menu: placement,
      command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
      shortcuts: { translate: 'Cmd+Shift+T' },
    }),
    update_ostrels_ui_shortcuts: () => null,
  });
}

describe('the Keyboard section\'s Ostrels group', () => {
  it('lists the recipes that can run by name, and keeps a captured shortcut unless another recipe has it', async () => {
    useOstrelsUiStore.setState({ initialized: false });
    const fake = backend();
    await act(async () => {
      render(<OstrelShortcutsGroup mac={false} />);
      await useOstrelsUiStore.getState().initialize();
    });
    const rows = [...document.querySelectorAll('[data-ostrel]')].map((row) => row.getAttribute('data-ostrel'));
    expect(rows).toEqual(['mine', 'translate']);
    expect(screen.getByText('Built-in')).toBeTruthy();
    expect(screen.getByText('Custom')).toBeTruthy();

    const mine = document.querySelector('[data-ostrel="mine"]') as HTMLElement;
    fireEvent.click(mine.querySelector('button') as HTMLElement);
    const box = screen.getByLabelText('Press a shortcut');
    fireEvent.keyDown(box, { key: 't', ctrlKey: true, shiftKey: true });
    expect(screen.getByRole('alert').textContent).toBe('This shortcut is already in use');
    await act(async () => {
      fireEvent.keyDown(box, { key: 'F7' });
    });
    expect(fake.calls.at(-1)).toMatchObject({ command: 'update_ostrels_ui_shortcuts', args: { shortcuts: { translate: 'Cmd+Shift+T', mine: 'F7' } } });
    expect(mine.querySelector('kbd')?.textContent).toBe('F7');
  });
});
