// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useEditorSettings } from './useEditorSettings';

afterEach(() => setIpcClient(null));

describe('the editor settings hook', () => {
  it('sends only the field a change names, so that the fields it leaves out keep their stored values', async () => {
    const stored: Record<string, unknown> = { font_prose: 'lexend', font_size: 16, render_mermaid: false, defaults_version: 2 };
    const { calls } = installFakeBackend({
      get_editor_settings: () => ({ ...stored }),
      get_available_fonts: () => ({ prose: [], code: [] }),
      update_editor_settings: (args) => {
        Object.assign(stored, (args as { settings: object }).settings);
        return null;
      },
    });
    const { result } = renderHook(() => useEditorSettings());
    await waitFor(() => expect(result.current.settled).toBe(true));

    await act(() => result.current.update({ font_size: 18 }));

    expect(calls.filter((call) => call.command === 'update_editor_settings').map((call) => call.args)).toEqual([{ settings: { font_size: 18 } }]);
    expect(result.current.settings).toMatchObject({ font_size: 18, render_mermaid: false, font_prose: 'lexend' });
  });
});
