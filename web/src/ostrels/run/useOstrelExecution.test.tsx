// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useLegalStore } from '../../firstRun/legalStore';
import { useAiSettingsStore } from '../../stores/aiSettingsStore';
import { chat } from '../../chat/chatStore';
import { OstrelExecutionProvider } from './OstrelExecutionProvider';
import { useOstrelExecution } from './useOstrelExecution';
import { usePlaybookRunRequestStore } from './playbookRunRequestStore';

const wrapper = ({ children }: { children: ReactNode }) => <OstrelExecutionProvider>{children}</OstrelExecutionProvider>;
const context = { content: 'Text.', variables: {} };

afterEach(async () => {
  await chat.flushSaves();
  setIpcClient(null);
});

describe('useOstrelExecution', () => {
  it('is refused outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => renderHook(() => useOstrelExecution())).toThrow('useOstrelExecutionDispatch must be used within OstrelExecutionProvider');
    vi.restoreAllMocks();
  });

  it('hands a Playbook Check recipe to its panel, waits with variables for the dialog, and runs with the values', async () => {
    useLegalStore.setState({ settled: true, pending: [] });
    useAiSettingsStore.setState({ llmMode: 'local', activeProvider: 'Local' });
    const fake = installFakeBackend({
      resolve_ostrel_chain: () => ({ chain: { steps: [] }, modal_schema: { fields: [{ name: 'tone', var_def: { type: 'text' } }] } }),
      estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }),
      render_ostrel: () => ({ prompt: 'p', system: null, params: {}, output_type: 'text' }),
      chat: () => ({ content: 'Done.', model: 'tiny' }),
      save_chat_message: () => null,
      save_chat_messages_batch: () => null,
    });
    const onSuccess = vi.fn();
    const { result } = renderHook(() => useOstrelExecution({ documentId: 'doc-h', onSuccess }), { wrapper });

    await act(() => result.current.startExecution({ id: 'playbook-check', name: 'Playbook Check', output: { type: 'playbook_verdicts' } }, { ...context, playbook_path: '/p.playbook.md' }));
    expect(usePlaybookRunRequestStore.getState().request).toMatchObject({ ostrelItem: { id: 'playbook-check' }, documentId: 'doc-h', playbookPath: '/p.playbook.md', seq: 1 });

    await act(() => result.current.startExecution({ id: 'change-tone', name: 'Change Tone', output: { type: 'text' } }, context));
    expect(result.current.pendingExecution?.variables).toEqual({ tone: { type: 'text' } });
    act(() => result.current.executeWithVariables({ tone: 'formal' }));
    expect(result.current.pendingExecution).toBeNull();
    expect(result.current.isExecuting).toBe(true);
    await act(async () => {
      for (let turn = 0; turn < 20 && onSuccess.mock.calls.length === 0; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(result.current.status).toBe('success');
    expect(fake.calls.find((call) => call.command === 'render_ostrel')?.args).toMatchObject({ context: { variables: { tone: 'formal' } } });
  });
});
