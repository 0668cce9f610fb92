import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { resetVirtualCounter, useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { useOpenFilesStore } from '../stores/openFilesStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { openFillDialog, readTableFile } from './placeholderServices';
import { newFromTemplate, newPlaybook, NO_PLACEHOLDERS_FOR_TABLE } from './templateActions';
import { useTemplateLibraryStore } from './templateLibraryStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));
vi.mock('./placeholderServices', () => ({ openFillDialog: vi.fn(), readTableFile: vi.fn() }));

beforeEach(() => {
  resetVirtualCounter();
  useVirtualDocumentsStore.setState({ entries: {} });
  useOpenFilesStore.setState({ openFiles: [], previewPath: null, recentOrder: [], recentlyClosed: [], lastActivePath: null });
  useDocumentsStore.setState({ selectedPath: null, documents: [], isSyncing: false, pendingScrollTarget: null });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  setIpcClient(null);
  vi.restoreAllMocks();
  vi.mocked(openFillDialog).mockClear();
  vi.mocked(readTableFile).mockReset();
  vi.mocked(toast).mockClear();
  vi.mocked(toast.error).mockClear();
});

interface Instance {
  name: string;
  kind: 'document' | 'playbook';
  output: 'md' | 'pdf' | 'html';
  extra_frontmatter: string | null;
  body: string;
}

const instance = (extra: Partial<Instance> = {}): Instance => ({ name: 'Engagement letter', kind: 'document', output: 'md', extra_frontmatter: null, body: '# Letter\n', ...extra });

function backend(answer: Instance, hasPlaceholders: boolean) {
  return installFakeBackend({
    doc_templates_instantiate: () => answer,
    has_placeholders: () => hasPlaceholders,
  });
}

const selectedDraft = () => {
  const path = useDocumentsStore.getState().selectedPath;
  return path === null ? undefined : useVirtualDocumentsStore.getState().getEntry(path);
};

describe('a new document from a template', () => {
  it.each([
    ['a Markdown document', instance(), '# Letter\n', '.md'],
    ['a body that starts with its own fence', instance({ body: '---\nkept: as text\n---\n' }), '\n---\nkept: as text\n---\n', '.md'],
    ['a playbook', instance({ kind: 'playbook', name: 'NDA', output: 'pdf', body: '# Playbook: NDA\n' }), '# Playbook: NDA\n', '.playbook.md'],
  ])('%s without placeholders opens as an unsaved document in the folder', async (_name, answer, body, extension) => {
    const { calls } = backend(answer, false);
    await newFromTemplate('t.md', '/w/notes');
    const draft = selectedDraft();
    expect(draft).toMatchObject({ title: answer.name, targetFolder: '/w/notes', extension, initialContent: body });
    expect(draft?.frontmatter).toMatch(new RegExp(`^---\\ntitle: ${answer.name}\\nid: doc_[0-9a-f]{12}\\n---\\n$`));
    expect(useOpenFilesStore.getState().openFiles).toContain(draft?.path);
    expect(openFillDialog).not.toHaveBeenCalled();
    // Only a document is asked for placeholders.
    expect(calls.some((call) => call.command === 'has_placeholders')).toBe(answer.kind === 'document');
  });

  it('carries the extra front matter into the draft', async () => {
    backend(instance({ extra_frontmatter: 'client: ACME\n' }), false);
    await newFromTemplate('t.md', '');
    expect(selectedDraft()?.frontmatter).toMatch(/^---\ntitle: Engagement letter\nid: doc_[0-9a-f]{12}\nclient: ACME\n---\n$/);
  });

  it.each([
    ['placeholders', instance({ name: 'Letter: A/B' }), true, '', 'Letter A B.md', null, 'md'],
    ['a PDF output without placeholders', instance({ output: 'pdf' }), false, '/w', 'Engagement letter.md', '/w', 'pdf'],
  ])('a template with %s opens the fill dialog', async (_name, answer, has, folder, filename, directory, output) => {
    const { calls } = backend(answer, has);
    await newFromTemplate('t.md', folder);
    expect(calls.find((call) => call.command === 'has_placeholders')?.args).toEqual({ text: answer.body });
    expect(openFillDialog).toHaveBeenCalledWith('template:t.md', answer.body, { text: answer.body, label: answer.name, defaultFilename: filename, defaultDirectory: directory, output });
    expect(useDocumentsStore.getState().selectedPath).toBeNull();
  });

  it('hands the table to the fill dialog for a series', async () => {
    backend(instance({ body: 'Dear {{NAME}}' }), true);
    vi.mocked(readTableFile).mockResolvedValue({ path: '/w/clients.csv', name: 'clients.csv', text: 'NAME\nAda\n' });
    await newFromTemplate('t.md', '/w', '/w/clients.csv');
    expect(readTableFile).toHaveBeenCalledWith('/w/clients.csv');
    expect(vi.mocked(openFillDialog).mock.calls[0]?.[2]).toMatchObject({ csv: { path: '/w/clients.csv', name: 'clients.csv', text: 'NAME\nAda\n' } });
  });

  it.each([
    ['a template without placeholders', false, null, NO_PLACEHOLDERS_FOR_TABLE],
    ['an unreadable table', true, 'This file is not UTF-8. Save it as CSV UTF-8 and try again.', 'This file is not UTF-8. Save it as CSV UTF-8 and try again.'],
  ])('a series from %s stops with a notice', async (_name, has, tableError, notice) => {
    backend(instance(), has);
    if (tableError !== null) vi.mocked(readTableFile).mockResolvedValue({ error: tableError });
    await newFromTemplate('t.md', '/w', '/w/clients.csv');
    const shown = [...vi.mocked(toast).mock.calls, ...vi.mocked(toast.error).mock.calls].map((call) => call[0]);
    expect(shown).toEqual([notice]);
    expect(openFillDialog).not.toHaveBeenCalled();
    expect(useDocumentsStore.getState().selectedPath).toBeNull();
  });

  it('shows the back end’s refusal and opens nothing', async () => {
    installFakeBackend({
      doc_templates_instantiate: () => {
        throw new Error("The properties at the top of this template can't be read. Open the file from Settings to fix them.");
      },
    });
    await newFromTemplate('t.md', '');
    expect(toast.error).toHaveBeenCalledWith("The properties at the top of this template can't be read. Open the file from Settings to fix them.");
    expect(useDocumentsStore.getState().selectedPath).toBeNull();
  });
});

describe('a new playbook', () => {
  it('opens "my-playbook" as an unsaved playbook with the blank text', async () => {
    installFakeBackend({ doc_templates_blank_playbook: () => '# Playbook: [Agreement name]\n' });
    await newPlaybook('/w');
    expect(selectedDraft()).toMatchObject({ title: 'my-playbook', extension: '.playbook.md', targetFolder: '/w', initialContent: '# Playbook: [Agreement name]\n' });
  });
});

describe('the library store', () => {
  it('keeps only the latest load’s answer', async () => {
    const answers: ((value: unknown) => void)[] = [];
    installFakeBackend({ doc_templates_list: () => new Promise((resolve) => answers.push(resolve)) });
    const first = useTemplateLibraryStore.getState().load();
    const second = useTemplateLibraryStore.getState().load();
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1]?.([{ id: 'new.md', name: 'New', kind: 'document', path: '/t/new.md' }]);
    await second;
    answers[0]?.([{ id: 'old.md', name: 'Old', kind: 'document', path: '/t/old.md' }]);
    await first;
    expect(useTemplateLibraryStore.getState().templates.map((template) => template.id)).toEqual(['new.md']);
  });

  it('says so when the library cannot be listed, and reads the list again after a change', async () => {
    const { calls } = installFakeBackend({
      doc_templates_list: () => {
        throw new Error('disk gone');
      },
      doc_templates_delete: () => null,
    });
    await useTemplateLibraryStore.getState().load();
    expect(useTemplateLibraryStore.getState()).toMatchObject({ loaded: true, loading: false, error: 'The template library could not be opened.' });
    await useTemplateLibraryStore.getState().remove('a.md');
    expect(calls.map((call) => call.command)).toEqual(['doc_templates_list', 'doc_templates_delete', 'doc_templates_list']);
  });
});
