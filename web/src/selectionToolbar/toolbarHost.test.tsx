// @vitest-environment jsdom
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AuthUser } from '../auth/authBackend';
import { useAuthStore } from '../auth/authStore';
import { INSTRUCTION_POPUP_ID } from '../markers/display/markerClicks';
import { EditorPopups } from '../documentEditor/popups/EditorPopups';
import { isPopupOpen } from '../popups/popupField';
import { NAVIGATE_EVENT } from '../stagedEdits/reviewController';
import { useBlockerPopover } from '../statusBar/availabilityGuard';
import { chat } from '../chat/chatStore';
import { useLegalStore } from '../firstRun/legalStore';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { OstrelExecutionProvider } from '../ostrels/run';
import { editorPopups } from '../popups/popupField';
import { selectionLayer } from '../selectionLayer/selectionLayer';
import { selectionStatusOf } from '../selectionLayer/selectionStatus';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { showEditor } from '../stagedEdits/handOver';
import { stagedEditsStore } from '../stagedEdits/stagedEditsStore';
import { SelectionToolbarHost } from './SelectionToolbarHost';
import { useSelectionToolbarStore } from './toolbarStore';

// jsdom measures no text: the editor's coordinates of a range are empty.
Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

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

describe('AI rewrite of the selection', () => {
  it('asks for the instruction and then for wordings of the passage; a staged edit under it or an unavailable AI comes first', async () => {
    useAiSettingsStore.setState({ llmMode: 'cloud' });
    useAuthStore.setState({ user: { id: 'u1', email: 'a@b.c' } as AuthUser });
    const fake = installFakeBackend({ remediate_fragment: () => ({ variants: ['fee'] }) });
    const view = mount('doc-rewrite');
    render(<EditorPopups />);
    act(() => useSelectionToolbarStore.getState().actions!.aiRewrite());
    const field = await screen.findByPlaceholderText('Describe the rewrite you want…');
    fireEvent.change(field, { target: { value: 'Shorter' } });
    act(() => screen.getByRole('button', { name: 'Suggest' }).click());
    await vi.waitFor(() => expect(fake.calls.some((call) => call.command === 'remediate_fragment')).toBe(true));
    expect(JSON.stringify(fake.calls.find((call) => call.command === 'remediate_fragment')!.args)).toContain('rent');
    expect(isPopupOpen(view.state, INSTRUCTION_POPUP_ID)).toBe(false);

    const navigated: unknown[] = [];
    view.dom.addEventListener(NAVIGATE_EVENT, (event) => navigated.push((event as CustomEvent).detail));
    stagedEditsStore.getState().stageResolvedEdit('doc-rewrite', { from: 6, to: 10, oldText: 'nt i', newText: 'NT I' }, 'ostrel');
    const editId = stagedEditsStore.getState().getPendingForDocument('doc-rewrite')!.resolvedEdits[0]!.id;
    view.dispatch({ selection: EditorSelection.range(4, 8) });
    act(() => useSelectionToolbarStore.getState().actions!.aiRewrite());
    expect(navigated).toEqual([{ editId }]);
    expect(isPopupOpen(view.state, INSTRUCTION_POPUP_ID)).toBe(false);

    useAuthStore.setState({ user: null });
    view.dispatch({ selection: EditorSelection.range(0, 3) });
    act(() => useSelectionToolbarStore.getState().actions!.aiRewrite());
    expect(useBlockerPopover.getState().origin).not.toBeNull();
    expect(isPopupOpen(view.state, INSTRUCTION_POPUP_ID)).toBe(false);
  });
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
