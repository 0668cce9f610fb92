import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { useDocumentsStore } from '../stores/documentsStore';
import { SETTINGS_PATH } from '../stores/openFilesStore';
import { clearActiveEditor, setActiveEditor, type EditorHandle } from '../stores/activeEditor';
import { openExportDialog, OPEN_DOCUMENT_TO_EXPORT } from '../export/installExport';
import { useExportStore } from '../export/exportStore';
import { ONLY_MARKDOWN_AS_TEMPLATE, OPEN_DOCUMENT_FOR_TEMPLATE, saveActiveAsTemplate } from '../templateLibrary/templateCommands';
import { fillActiveDocument } from '../placeholders/fillCommand';
import { usePlaceholdersStore } from '../placeholders/placeholdersStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

let handle: EditorHandle | null = null;

/** An editor showing `path` with `text`, as the window's commands reach it. */
function showEditor(path: string, text: string, documentId: string | null = 'doc_0123456789ab'): void {
  handle = { path, getDocText: () => text, getContent: () => text, getExportSource: () => ({ content: text, filePath: path, documentId, renderMermaid: true, proseFont: null, proseFontFamily: null }) } as unknown as EditorHandle;
  setActiveEditor(handle);
  useDocumentsStore.getState().selectDocument(path);
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  if (handle !== null) clearActiveEditor(handle);
  handle = null;
  useDocumentsStore.getState().selectDocument(null);
  useExportStore.setState({ dialogOpen: false });
  usePlaceholdersStore.getState().closeModal();
  setIpcClient(null);
  vi.mocked(toast.error).mockClear();
  vi.restoreAllMocks();
});

describe('the window commands without a document to act on', () => {
  it.each([
    ['no tab', null],
    ['the settings', SETTINGS_PATH],
    ['the manual', 'docs://'],
  ])('with %s, Export and Save as Document Template say what they need', (_name, path) => {
    useDocumentsStore.getState().selectDocument(path);
    openExportDialog();
    saveActiveAsTemplate();
    expect(useExportStore.getState().dialogOpen).toBe(false);
    expect(vi.mocked(toast.error).mock.calls).toEqual([[OPEN_DOCUMENT_TO_EXPORT], [OPEN_DOCUMENT_FOR_TEMPLATE]]);
  });

  it('refuses a text file as a template with its own sentence', () => {
    showEditor('/w/notes.txt', 'plain');
    saveActiveAsTemplate();
    expect(toast.error).toHaveBeenCalledWith(ONLY_MARKDOWN_AS_TEMPLATE);
  });

  it('opens the export dialog for the document in the editor', () => {
    showEditor('/w/report.md', '# Report');
    openExportDialog();
    expect(useExportStore.getState().dialogOpen).toBe(true);
    expect(toast.error).not.toHaveBeenCalled();
  });
});

describe('Fill Placeholders', () => {
  it.each([
    ['Dear {{NAME}}', true],
    ['Dear reader', false],
  ])('for %j opens the fill dialog with the current text: %s', async (text, opens) => {
    const disk = installFakeBackend({ has_placeholders: (args) => (args as { text: string }).text.includes('{{'), extract_placeholders: () => [] });
    showEditor('/w/letter.md', text);
    await fillActiveDocument();
    expect(disk.calls.map((call) => call.command)).toContain('has_placeholders');
    expect(usePlaceholdersStore.getState().modal).toMatchObject(opens ? { isOpen: true, documentId: 'doc_0123456789ab', text } : { isOpen: false });
  });

  it('does nothing without an editor', async () => {
    const disk = installFakeBackend({});
    await fillActiveDocument();
    expect(disk.calls).toEqual([]);
    expect(usePlaceholdersStore.getState().modal.isOpen).toBe(false);
  });
});
