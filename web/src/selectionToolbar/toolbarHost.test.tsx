// @vitest-environment jsdom
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { chat } from '../chat/chatStore';
import { useLegalStore } from '../firstRun/legalStore';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { OstrelExecutionProvider } from '../ostrels/run';
import { editorPopups } from '../popups/popupField';
import { selectionLayer } from '../selectionLayer/selectionLayer';
import { selectionStatusOf } from '../selectionLayer/selectionStatus';
import { useAiSettingsStore } from '../settings/aiSettingsStore';
import { showEditor } from '../stagedEdits/handOver';
import { stagedEditsStore } from '../stagedEdits/stagedEditsStore';
import { SelectionToolbarHost } from './SelectionToolbarHost';
import { useSelectionToolbarStore } from './toolbarStore';

const views: EditorView[] = [];

afterEach(async () => {
  cleanup();
  for (const view of views.splice(0)) view.destroy();
  await chat.flushSaves();
  setIpcClient(null);
});

function mount(documentId: string) {
  const view = new EditorView({
    state: EditorState.create({ doc: 'The rent is due monthly.\n', extensions: [editorPopups(), selectionLayer()] }),
    parent: document.body.appendChild(document.createElement('div')),
  });
  views.push(view);
  showEditor(documentId, view);
  render(
    <OstrelExecutionProvider>
      <SelectionToolbarHost view={view} documentId={documentId} filePath="/work/lease.md" markdown />
    </OstrelExecutionProvider>,
  );
  view.dispatch({ selection: EditorSelection.range(4, 8) });
  return view;
}

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 20; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
  });

describe('a recipe run on the selection', () => {
  it('keeps the range loading while it runs, then clears it and stages the result', async () => {
    useLegalStore.setState({ settled: true, pending: [] });
    useAiSettingsStore.setState({ llmMode: 'local', activeProvider: 'Local' });
    let answer: (value: unknown) => void = () => undefined;
    installFakeBackend({
      resolve_ostrel_chain: () => ({ chain: { steps: [] }, modal_schema: { fields: [] } }),
      estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }),
      render_ostrel: () => ({ prompt: 'p', system: null, params: {}, output_type: 'text' }),
      chat: () => new Promise((resolve) => (answer = resolve)),
      save_chat_message: () => null,
      save_chat_messages_batch: () => null,
    });
    const view = mount('doc-run');
    act(() => useSelectionToolbarStore.getState().actions!.runOstrel({ id: 'tighten', name: 'Tighten', output: { type: 'text' } }));
    expect(selectionStatusOf(view.state)).toEqual({ from: 4, to: 8, status: 'loading' });
    await settle();
    view.dispatch({ selection: EditorSelection.cursor(0) });
    expect(selectionStatusOf(view.state)?.status).toBe('loading');
    answer({ content: 'lease', model: 'tiny' });
    await settle();
    expect(selectionStatusOf(view.state)).toBeNull();
    expect(stagedEditsStore.getState().getPendingForDocument('doc-run')?.resolvedEdits[0]).toMatchObject({ from: 4, to: 8, newText: 'lease' });
  });

  it('stays loading while the variables dialog is open, and clears when it is cancelled', async () => {
    installFakeBackend({
      resolve_ostrel_chain: () => ({ chain: { steps: [] }, modal_schema: { fields: [{ name: 'tone', var_def: { type: 'text' } }] } }),
      estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }),
    });
    const view = mount('doc-dialog');
    act(() => useSelectionToolbarStore.getState().actions!.runOstrel({ id: 'tone', name: 'Change Tone', output: { type: 'text' } }));
    await settle();
    expect(screen.getByRole('dialog', { name: 'Change Tone' })).toBeTruthy();
    expect(selectionStatusOf(view.state)?.status).toBe('loading');
    act(() => screen.getByRole('button', { name: 'Cancel' }).click());
    expect(selectionStatusOf(view.state)).toBeNull();
  });
});
