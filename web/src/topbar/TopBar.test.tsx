// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { useDocumentsStore } from '../stores/documentsStore';
import { SETTINGS_PATH, useOpenFilesStore } from '../stores/openFilesStore';
import { TopBar } from './TopBar';
import { useExportStore } from '../export/exportStore';
import { clearActiveEditor, setActiveEditor, type EditorHandle } from '../stores/activeEditor';
import { MANUAL_ROOT } from '../files/pathHelpers';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const topBar = () => <TopBar canUndo={false} canRedo={false} hasChatPanel={false} onOpenFailed={() => undefined} />;

afterEach(() => {
  cleanup();
  setIpcClient(null);
  useDocumentsStore.getState().selectDocument(null);
  useOpenFilesStore.setState({ openFiles: [], recentlyClosed: [] });
  useExportStore.setState({ dialogOpen: false });
  vi.mocked(toast.error).mockClear();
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

  it('opens the manual from its Documentation button, shows it active there, and closes it again', async () => {
    installFakeBackend({});
    render(topBar());
    const open = screen.getByRole('button', { name: 'Documentation' });
    expect(open.getAttribute('title')).toBe('Documentation');
    expect(open.getAttribute('aria-pressed')).toBe('false');
    act(() => fireEvent.click(open));
    expect(useDocumentsStore.getState().selectedPath).toBe(MANUAL_ROOT);
    const close = screen.getByRole('button', { name: 'Close documentation' });
    expect(close.getAttribute('title')).toBe('Close documentation');
    expect(close.getAttribute('aria-pressed')).toBe('true');
    await act(async () => {
      fireEvent.click(close);
      await settle();
    });
    expect(useOpenFilesStore.getState().openFiles).not.toContain(MANUAL_ROOT);
  });

  it('offers Export only while a document is shown, and opens the export dialog for the editor’s document', () => {
    installFakeBackend({});
    render(topBar());
    expect(screen.queryByRole('button', { name: 'Export document' })).toBeNull();
    act(() => {
      useOpenFilesStore.getState().openFile('/w/report.md');
      useDocumentsStore.getState().selectDocument('/w/report.md');
    });
    const handle = { path: '/w/report.md' } as EditorHandle;
    setActiveEditor(handle);
    try {
      const button = screen.getByRole('button', { name: 'Export document' });
      expect(button.getAttribute('title')).toBe('Export document');
      act(() => fireEvent.click(button));
      expect(useExportStore.getState().dialogOpen).toBe(true);
    } finally {
      clearActiveEditor(handle);
    }
  });

  it('reaches the help commands and Reopen Closed Tab from its menus', async () => {
    installFakeBackend({});
    render(topBar());
    act(() => fireEvent.click(screen.getByRole('button', { name: 'More help' })));
    const help = screen.getByRole('menu', { name: 'More help' });
    expect([...help.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent)).toEqual([
      expect.stringContaining('Open Documentation'),
      'Report a Problem…',
      'Suggest an Idea…',
    ]);
    act(() => fireEvent.keyDown(document, { key: 'Escape' }));

    act(() => fireEvent.click(screen.getByRole('button', { name: 'More ways to open' })));
    const reopen = screen.getByRole('menuitem', { name: /Reopen Closed Tab/ });
    expect((reopen as HTMLButtonElement).disabled).toBe(true);
    act(() => fireEvent.keyDown(document, { key: 'Escape' }));
    act(() => {
      useOpenFilesStore.getState().openFile('/w/notes.md');
      useOpenFilesStore.getState().closeFile('/w/notes.md');
    });
    act(() => fireEvent.click(screen.getByRole('button', { name: 'More ways to open' })));
    act(() => fireEvent.click(screen.getByRole('menuitem', { name: /Reopen Closed Tab/ })));
    expect(useDocumentsStore.getState().selectedPath).toBe('/w/notes.md');
    expect(useOpenFilesStore.getState().openFiles).toContain('/w/notes.md');
  });
});
