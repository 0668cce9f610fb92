// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { useDocumentsStore } from '../stores/documentsStore';
import { SETTINGS_PATH, useOpenFilesStore } from '../documents/openFilesStore';
import { TopBar } from './TopBar';

afterEach(() => {
  cleanup();
  setIpcClient(null);
});

describe('the top bar', () => {
  it('opens Settings from its button and closes them again from the same button', async () => {
    installFakeBackend({});
    render(<TopBar canUndo={false} canRedo={false} hasChatPanel={false} onOpenFailed={() => undefined} />);
    const open = screen.getByRole('button', { name: 'Settings' });
    expect(open.getAttribute('title')).toMatch(/^Settings \((Ctrl|⌘)\+?,\)$/);
    expect(open.getAttribute('aria-pressed')).toBe('false');
    act(() => fireEvent.click(open));
    expect(useDocumentsStore.getState().selectedPath).toBe(SETTINGS_PATH);
    const close = screen.getByRole('button', { name: 'Close settings' });
    expect(close.getAttribute('aria-pressed')).toBe('true');
    expect(close.getAttribute('title')).toMatch(/^Close settings \(/);
    await act(async () => {
      fireEvent.click(close);
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(useOpenFilesStore.getState().openFiles).not.toContain(SETTINGS_PATH);
    expect(screen.getByRole('button', { name: 'Settings' })).toBeTruthy();
  });
});
