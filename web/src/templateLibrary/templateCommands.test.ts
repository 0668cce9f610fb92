import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { availableCommands, runSlashCommand } from '../chat/omnibox/runCommand';
import { useVirtualDocumentsStore } from '../stores/virtualDocumentsStore';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { canSaveAsTemplate, installTemplateSlashCommands } from './templateCommands';
import { useTemplateLibraryStore } from './templateLibraryStore';

beforeEach(() => {
  useVirtualDocumentsStore.setState({ entries: {} });
  useTemplateLibraryStore.setState({ picker: null });
});

describe('which tabs can be saved as a template', () => {
  it.each([
    ['a saved Markdown file', '/w/letter.md', null, true],
    ['a playbook file', '/w/nda.playbook.md', null, true],
    ['a text file', '/w/notes.txt', null, false],
    ['a Markdown draft', 'virtual://1-1', '.md', true],
    ['a playbook draft', 'virtual://1-1', '.playbook.md', true],
    ['a text draft', 'virtual://1-1', '.txt', false],
    ['the settings', 'settings://', null, false],
    ['the manual', 'docs://editor/placeholders', null, false],
    ['no tab', null, null, false],
  ])('%s: %s', (_name, path, extension, offered) => {
    if (extension !== null && path !== null) {
      useVirtualDocumentsStore.setState({
        entries: { [path]: { path, targetFolder: '', title: 'Draft', frontmatter: '', extension, initialContent: '', documentId: null, importId: null } },
      });
    }
    expect(canSaveAsTemplate(path)).toBe(offered);
  });
});

describe('the omnibox\'s template commands', () => {
  let uninstall: (() => void) | null = null;
  afterEach(() => uninstall?.());

  it('are offered once installed, and "/template" opens the picker for the active file\'s folder', () => {
    expect(availableCommands().map((command) => command.name)).not.toContain('template');
    uninstall = installTemplateSlashCommands();
    expect(availableCommands().map((command) => command.name)).toEqual(expect.arrayContaining(['template', 'savetemplate']));
    useWorkspaceRootsStore.setState({ roots: [{ path: '/w' }] });
    useDocumentsStore.setState({ selectedPath: '/w/contracts/a.md' });
    runSlashCommand('template', '');
    expect(useTemplateLibraryStore.getState().picker).toEqual({ targetFolder: '/w/contracts' });
    useDocumentsStore.setState({ selectedPath: '/elsewhere/a.md' });
    runSlashCommand('template', '');
    expect(useTemplateLibraryStore.getState().picker).toEqual({ targetFolder: '' });
  });
});
