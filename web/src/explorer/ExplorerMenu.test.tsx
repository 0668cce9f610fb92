// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { useLegalStore } from '../firstRun/legalStore';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { chat } from '../chat/chatStore';
import { primeDocumentIdCache } from '../documents/documentIds';
import { useOstrelsUiStore, type OstrelsUiSettings } from '../ostrels/catalogue';
import { ExplorerMenu } from './ExplorerMenu';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const placement = (items: string[]) => ({ enabled: true, items });
const SETTINGS: OstrelsUiSettings = {
  quick_actions: placement([]),
  selection_toolbar: placement([]),
  file_context_menu: placement(['summarize', 'playbook-check', 'key-points']),
  command_palette: { enabled: true, show_recent: true, recent_limit: 5 },
  shortcuts: {},
};

beforeEach(() => {
  useLegalStore.setState({ settled: true, pending: [] });
  useAiSettingsStore.setState({ llmMode: 'local', activeProvider: 'Local' });
  useOstrelsUiStore.setState({
    settings: SETTINGS,
    initialized: true,
    ostrelsLoaded: true,
    executingOstrels: {},
    ostrels: new Map([
      ['summarize', { id: 'summarize', name: 'Summarize', description: 'A short summary', output: { type: 'text' } }],
      ['playbook-check', { id: 'playbook-check', name: 'Playbook Check', output: { type: 'playbook_verdicts' } }],
      ['key-points', { id: 'key-points', name: 'Key Points', output: { type: 'list' } }],
    ]),
  });
  primeDocumentIdCache('/ws/contract.md', 'doc-contract');
});
afterEach(async () => {
  cleanup();
  await chat.flushSaves();
  setIpcClient(null);
});

const open = (path: string) => render(<ExplorerMenu request={{ target: { kind: 'file', path, name: 'contract.md' }, x: 0, y: 0 }} onClose={() => undefined} />);

describe('the Explorer\'s file menu', () => {
  it('offers the placed recipes for a Markdown file, without Playbook Check and with a running one disabled', () => {
    useOstrelsUiStore.setState({ executingOstrels: { 'doc-contract': 'key-points' } });
    open('/ws/contract.md');
    expect(screen.getByRole('menuitem', { name: 'Summarize' }).getAttribute('title')).toBe('A short summary');
    expect(screen.queryByRole('menuitem', { name: 'Playbook Check' })).toBeNull();
    expect(screen.getByRole('menuitem', { name: 'Key Points' }).hasAttribute('disabled')).toBe(true);
    cleanup();
    open('/ws/terms.playbook.md');
    expect(screen.queryByRole('menuitem', { name: 'Summarize' })).toBeNull();
  });

  it('runs a recipe on the whole file read from the back end, into that document\'s chat', async () => {
    const fake = installFakeBackend({
      parse_document_file: () => ({ frontmatter: { tags: ['nda'] }, rawContent: '\nThe parties agree.\n', wordCount: 3 }),
      resolve_ostrel_chain: () => ({ chain: { steps: [] }, modal_schema: { fields: [] } }),
      estimate_ostrel_execution: () => ({ will_batch: false, execution_available: true }),
      render_ostrel: () => ({ prompt: 'p', system: null, params: {}, output_type: 'text' }),
      chat: () => ({ content: 'Short.', model: 'tiny' }),
      save_chat_message: () => null,
      save_chat_messages_batch: () => null,
    });
    open('/ws/contract.md');
    await act(async () => {
      fireEvent.click(screen.getByRole('menuitem', { name: 'Summarize' }));
      for (let turn = 0; turn < 20; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
    });
    const render = fake.calls.find((call) => call.command === 'render_ostrel');
    expect(render?.args).toMatchObject({ id: 'summarize', context: { content: 'The parties agree.', document: { id: 'doc-contract', title: 'contract.md', word_count: 3, tags: ['nda'] } } });
    expect(chat.getMessages('doc-contract').at(-1)).toMatchObject({ messageType: 'text_result', textResult: { text: 'Short.' } });
  });
});

describe('the template items of the Explorer\'s menus', () => {
  const LIBRARY = [
    { id: 'memo.md', name: 'Memo', description: 'A short memo', kind: 'document', output: 'md', builtin: true, metadata_error: false, path: '/t/memo.md' },
    { id: 'broken.md', name: 'Broken', description: '', kind: 'document', output: 'md', builtin: false, metadata_error: true, path: '/t/broken.md' },
    { id: 'letter.md', name: 'Letter', description: '', kind: 'document', output: 'md', builtin: false, metadata_error: false, path: '/t/letter.md' },
    { id: 'nda.playbook.md', name: 'NDA', description: '', kind: 'playbook', output: 'md', builtin: true, metadata_error: false, path: '/t/nda.playbook.md' },
  ];
  const pause = async () => {
    for (let turn = 0; turn < 20; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
  };

  it('lists the document templates of a folder, the user\'s first, and starts one in that folder by a press inside the flyout', async () => {
    const fake = installFakeBackend({
      doc_templates_list: () => LIBRARY,
      doc_templates_instantiate: () => ({ name: 'Letter', kind: 'document', output: 'md', extra_frontmatter: null, body: 'Dear' }),
      has_placeholders: () => false,
    });
    const closed = vi.fn();
    render(<ExplorerMenu request={{ target: { kind: 'folder', path: '/ws/inbox', name: 'inbox' }, x: 0, y: 0 }} onClose={closed} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('menuitem', { name: 'New from Template' }));
      await pause();
    });
    const items = screen.getAllByRole('menuitem').map((item) => item.textContent);
    expect(items.slice(items.indexOf('New from Template') + 1)).toEqual(expect.arrayContaining(['Broken', 'Letter', 'Memo', 'New Playbook', 'Manage Templates…']));
    expect(items.indexOf('Letter')).toBeLessThan(items.indexOf('Memo'));
    expect(items).not.toContain('NDA');
    expect(screen.getByRole('menuitem', { name: 'Broken' }).getAttribute('title')).toBe("The properties at the top of this template can't be read.");
    expect(screen.getByRole('menuitem', { name: 'Memo' }).getAttribute('title')).toBe('A short memo');
    await new Promise((resolve) => setTimeout(resolve, 20));
    const letter = screen.getByRole('menuitem', { name: 'Letter' });
    await act(async () => {
      fireEvent.mouseDown(letter);
      fireEvent.click(letter);
      await pause();
    });
    expect(fake.calls.find((call) => call.command === 'doc_templates_instantiate')?.args).toEqual({ id: 'letter.md' });
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it('offers "Generate Documents from This Table…" for a CSV file, which opens the picker with the table', async () => {
    const { useTemplateLibraryStore } = await import('../templateLibrary/templateLibraryStore');
    useTemplateLibraryStore.setState({ picker: null });
    render(<ExplorerMenu request={{ target: { kind: 'file', path: '/ws/data/clients.csv', name: 'clients.csv' }, x: 0, y: 0 }} onClose={() => undefined} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('menuitem', { name: 'Generate Documents from This Table…' }));
      await pause();
    });
    expect(useTemplateLibraryStore.getState().picker).toEqual({ targetFolder: '/ws/data', csvPath: '/ws/data/clients.csv' });
    cleanup();
    open('/ws/contract.md');
    expect(screen.queryByRole('menuitem', { name: 'Generate Documents from This Table…' })).toBeNull();
  });
});
