// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { answerDialog, useDialogStore } from '../stores/dialogStore';
import { customizeTemplate } from '../playbookCheck/dialog/sources';
import { useSettingsNavigation } from '../stores/settingsSections';
import { requestEditDocumentTemplate, takeEditDocumentTemplateRequest } from '../stores/templateEditRequests';
import { useTemplateLibraryStore } from './templateLibraryStore';
import { TemplatesSection } from './TemplatesSection';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() }) }));

const summary = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  name: id.replace(/\..*$/, ''),
  description: null,
  kind: id.endsWith('.playbook.md') ? 'playbook' : 'document',
  output: 'md',
  builtin: false,
  metadata_error: false,
  path: `/data/templates/${id}`,
  ...extra,
});

const LIBRARY = [summary('letter.md'), summary('memo.md', { builtin: true }), summary('nda.playbook.md', { builtin: true }), summary('nda-copy-2.playbook.md'), summary('nda-copy.playbook.md')];

function backend(extra: Record<string, (args: unknown) => unknown> = {}) {
  return installFakeBackend({
    doc_templates_list: () => LIBRARY,
    doc_templates_get: (args) => ({ ...summary((args as { id: string }).id), body: 'Dear {{NAME}}', modified_ms: 10 }),
    extract_placeholders: () => [{ name: 'NAME', placeholderType: 'text', occurrences: [{}] }],
    ...extra,
  });
}

const pause = async () => {
  for (let turn = 0; turn < 20; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
};

async function mount() {
  await act(async () => {
    render(<TemplatesSection />);
    await pause();
  });
}

beforeEach(() => {
  useTemplateLibraryStore.setState({ templates: [], loaded: false, loading: false, error: null, picker: null });
  useSettingsNavigation.setState({ activeSection: 'appearance', leaveGuard: null });
});

afterEach(() => {
  cleanup();
  setIpcClient(null);
  takeEditDocumentTemplateRequest();
  useDialogStore.setState({ pending: null });
});

describe('the Document Templates section', () => {
  it('takes an edit request made before it existed, and asks before leaving unsaved changes', async () => {
    backend();
    requestEditDocumentTemplate('letter.md');
    await mount();
    const name = screen.getByRole('textbox', { name: 'Name' });
    expect((name as HTMLInputElement).value).toBe('letter');
    const editInEditor = screen.getByRole('button', { name: 'Edit in editor' });
    expect(editInEditor.hasAttribute('disabled')).toBe(false);
    expect(screen.getByRole('complementary', { name: 'Placeholders' }).textContent).toContain('NAME');

    act(() => fireEvent.change(name, { target: { value: 'Letter to clients' } }));
    expect(editInEditor.hasAttribute('disabled')).toBe(true);
    expect(editInEditor.getAttribute('title')).toBe('Save your changes first.');
    expect(useSettingsNavigation.getState().leaveGuard).not.toBeNull();

    // Back asks first; Cancel keeps the editor and its change, Discard goes back to the list.
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '← Document Templates' }));
      await pause();
    });
    let pending = useDialogStore.getState().pending;
    expect(pending?.kind === 'confirm' && pending.options.title).toBe('Discard changes?');
    await act(async () => {
      answerDialog(pending!.id, false);
      await pause();
    });
    expect((screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement).value).toBe('Letter to clients');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '← Document Templates' }));
      await pause();
    });
    pending = useDialogStore.getState().pending;
    await act(async () => {
      answerDialog(pending!.id, true);
      await pause();
    });
    expect(screen.getByTestId('templates-section')).toBeTruthy();
    expect(useSettingsNavigation.getState().leaveGuard).toBeNull();
  });

  it('a request while a template is open keeps the open one', async () => {
    backend();
    await mount();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Edit letter' }));
      await pause();
    });
    await act(async () => {
      requestEditDocumentTemplate('memo.md');
      await pause();
    });
    expect((screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement).value).toBe('letter');
  });

  it('shows a built-in template only for viewing: no Save, no Edit in editor, no insert buttons', async () => {
    backend({ doc_templates_get: () => ({ ...summary('memo.md', { builtin: true }), body: 'Memo {{NAME}}', modified_ms: 10 }) });
    await mount();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'View memo' }));
      await pause();
    });
    expect(screen.getByText("A built-in template can't be changed. Duplicate it to make your own.")).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Edit in editor' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Duplicate to edit' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: '{{NAME}}' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'NAME' })).toBeNull();
  });
});

describe("Playbook Check's links into the library", () => {
  it.each([
    ['the user\'s own playbook opens itself', { templateId: 'mine.playbook.md', name: 'Mine', builtin: false }, 'mine.playbook.md', false],
    ['a built-in with copies opens the lowest-numbered copy', { templateId: 'nda.playbook.md', name: 'NDA', builtin: true }, 'nda-copy.playbook.md', false],
    ['a built-in without a copy is duplicated and the copy opens', { templateId: 'memo.playbook.md', name: 'Memo', builtin: true }, 'memo-copy.playbook.md', true],
  ])('%s', async (_name, entry, opened, duplicated) => {
    const { calls } = backend({ doc_templates_duplicate: () => summary('memo-copy.playbook.md') });
    await customizeTemplate(entry);
    expect(takeEditDocumentTemplateRequest()).toBe(opened);
    expect(calls.some((call) => call.command === 'doc_templates_duplicate')).toBe(duplicated);
    expect(useSettingsNavigation.getState().activeSection).toBe('templates');
  });
});
