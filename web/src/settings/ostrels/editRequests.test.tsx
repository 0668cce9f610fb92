// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setIpcClient } from '../../ipc/client';
import { installFakeBackend } from '../../ipc/testing';
import { useOstrelsUiStore } from '../../ostrels/catalogue';
import { requestEditOstrel, requestEditPlacements, takeEditRequest } from '../../stores/ostrelEditRequests';
import { OstrelsSection } from './OstrelsSection';

afterEach(() => {
  cleanup();
  setIpcClient(null);
  takeEditRequest();
});

const placement = { enabled: true, items: [] };

function backend() {
  installFakeBackend({
    list_ostrels: () => [
      { id: 'summarize', name: 'Summarize', output: { type: 'text' }, template: '{{content}}', meta: { builtin: true } },
      { id: 'mine', name: 'Mine', output: { type: 'text' }, template: '{{content}}' },
      { id: 'other', name: 'Other', output: { type: 'text' }, template: '{{content}}' },
    ],
    get_ostrels_ui_settings: () => ({
      quick_actions: placement,
      selection_toolbar: placement,
      file_context_menu: placement,
      command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
      shortcuts: {},
    }),
    get_output_types: () => ['text'],
  });
}

async function mount() {
  useOstrelsUiStore.setState({ initialized: false, ostrels: new Map(), ostrelsLoaded: false, settings: null });
  await act(async () => {
    render(<OstrelsSection />);
    await useOstrelsUiStore.getState().initialize();
    await useOstrelsUiStore.getState().loadOstrels();
  });
}

const editorTitle = () => screen.queryByRole('heading', { level: 2 })?.textContent ?? null;

describe('requests to open the Ostrels section', () => {
  it('keeps a request made before the section exists, for the section to take once', async () => {
    backend();
    requestEditOstrel('mine');
    await mount();
    expect(editorTitle()).toBe('Mine');
    expect(takeEditRequest()).toBeNull();
  });

  it('opens the placements editor on its event, and keeps a recipe being edited over a later request', async () => {
    backend();
    await mount();
    expect(screen.getByRole('list', { name: 'Built-in' })).toBeTruthy();
    act(() => requestEditPlacements());
    expect(editorTitle()).toBe('Placements');
    act(() => screen.getByRole('button', { name: '← Ostrels' }).click());
    act(() => requestEditOstrel('mine'));
    expect(editorTitle()).toBe('Mine');
    act(() => requestEditOstrel('other'));
    act(() => requestEditPlacements());
    expect(editorTitle()).toBe('Mine');
  });

  it('leaves the editor for a built-in or a recipe that is gone', async () => {
    backend();
    requestEditOstrel('summarize');
    await mount();
    expect(screen.getByRole('list', { name: 'Built-in' })).toBeTruthy();
  });
});
