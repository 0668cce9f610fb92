// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { answerDialog, useDialogStore } from '../../stores/dialogStore';
import { setIpcClient } from '../../ipc/client';
import { installFakeBackend } from '../../ipc/testing';
import { useOstrelsUiStore } from '../../ostrels/catalogue';
import { openSettings } from '../../stores/openSettings';
import { SettingsTab } from '../SettingsTab';
import { useSettingsNavigation } from '../../stores/settingsSections';
import { requestEditOstrel, takeEditRequest } from '../../stores/ostrelEditRequests';

afterEach(() => {
  cleanup();
  setIpcClient(null);
  takeEditRequest();
  useSettingsNavigation.setState({ activeSection: 'appearance', leaveGuard: null });
  useDialogStore.setState({ pending: null });
});

const placement = { enabled: true, items: [] };

async function editMine() {
  installFakeBackend({
    list_ostrels: () => [{ id: 'mine', name: 'Mine', output: { type: 'text' }, template: '{{content}}' }],
    get_ostrels_ui_settings: () => ({
      quick_actions: placement,
      selection_toolbar: placement,
      file_context_menu: placement,
      command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
      shortcuts: {},
    }),
    get_output_types: () => ['text'],
  });
  useOstrelsUiStore.setState({ initialized: false, ostrels: new Map(), ostrelsLoaded: false, settings: null });
  useSettingsNavigation.setState({ activeSection: 'ostrels', leaveGuard: null });
  requestEditOstrel('mine');
  await act(async () => {
    render(<SettingsTab />);
    await useOstrelsUiStore.getState().initialize();
    await useOstrelsUiStore.getState().loadOstrels();
  });
}

const nameField = () => screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement;
const section = () => useSettingsNavigation.getState().activeSection;
const pendingQuestion = () => {
  const pending = useDialogStore.getState().pending;
  return pending?.kind === 'confirm' ? pending : null;
};
const answer = async (discard: boolean) => {
  const pending = pendingQuestion();
  if (pending === null) throw new Error('nothing was asked');
  await act(async () => answerDialog(pending.id, discard));
};

describe('leaving a Settings section with a recipe edited and not saved', () => {
  it('asks before another section is shown: Cancel keeps the edit, Discard moves on', async () => {
    await editMine();
    fireEvent.change(nameField(), { target: { value: 'Mine, renamed' } });

    act(() => screen.getByRole('button', { name: 'Keyboard' }).click());
    expect(pendingQuestion()?.options.title).toBe('Discard changes?');
    await answer(false);
    expect(section()).toBe('ostrels');
    expect(nameField().value).toBe('Mine, renamed');

    act(() => screen.getByRole('button', { name: 'Keyboard' }).click());
    await answer(true);
    expect(section()).toBe('keyboard');
    expect(useSettingsNavigation.getState().leaveGuard).toBeNull();
  });

  it('asks when another part of the page opens Settings at another section', async () => {
    await editMine();
    fireEvent.change(nameField(), { target: { value: 'Mine, renamed' } });
    act(() => openSettings('keyboard'));
    expect(section()).toBe('ostrels');
    await answer(true);
    expect(section()).toBe('keyboard');
  });

  it('moves at once when nothing is unsaved, also after an edit is typed back', async () => {
    await editMine();
    fireEvent.change(nameField(), { target: { value: 'Mine, renamed' } });
    fireEvent.change(nameField(), { target: { value: 'Mine' } });
    act(() => screen.getByRole('button', { name: 'Keyboard' }).click());
    expect(pendingQuestion()).toBeNull();
    expect(section()).toBe('keyboard');
  });
});
