import { describe, expect, it } from 'vitest';
import {
  buildRenameTarget,
  buildVirtualSaveName,
  getFileBasename,
  getFileExtension,
  getFileLabel,
  getFilePathTooltip,
  saveDialogFiltersFor,
  splitFileName,
  titleFromFileName,
} from './pathHelpers';

describe('labels and names', () => {
  it.each([
    ['/a/b/notes.md', 'notes.md'],
    ['/a/b/', '/a/b/'],
    [null, 'Untitled'],
    ['', 'Untitled'],
    ['/a/back\\slash.md', 'back\\slash.md'],
  ])('getFileLabel(%j) = %j', (path, label) => {
    expect(getFileLabel(path)).toBe(label);
  });

  it.each([
    ['contract.playbook.md', 'contract', '.playbook.md'],
    ['Contract.PLAYBOOK.MD', 'Contract', '.PLAYBOOK.MD'],
    ['.playbook.md', '.playbook', '.md'],
    ['archive.tar.gz', 'archive.tar', '.gz'],
    ['.gitignore', '.gitignore', ''],
    ['README', 'README', ''],
  ])('splitFileName(%j)', (name, stem, extension) => {
    expect(splitFileName(name)).toEqual({ stem, extension });
  });

  it('basename, extension and title of a path', () => {
    expect(getFileBasename('/x/nda.playbook.md')).toBe('nda');
    expect(getFileExtension('/x/nda.playbook.md')).toBe('.playbook.md');
    expect(titleFromFileName('report.final.md')).toBe('report.final');
  });

  it.each([
    ['docs://', 'Built-in documentation'],
    ['settings://', 'Settings'],
    ['virtual://1-0', 'Unsaved - not yet saved to disk'],
    ['/a/b.md', '/a/b.md'],
    [null, ''],
  ])('tooltip of %j', (path, tooltip) => {
    expect(getFilePathTooltip(path)).toBe(tooltip);
  });
});

describe('buildRenameTarget', () => {
  it.each([
    ['/a/b/contract.playbook.md', 'nda', '/a/b/nda.playbook.md'],
    ['/a/b/contract.playbook.md', 'nda.playbook', '/a/b/nda.playbook.md'],
    ['/a/b/contract.playbook.md', 'nda v1.2', '/a/b/nda v1.2.playbook.md'],
    ['/a/b/contract.playbook.md', 'nda.txt', '/a/b/nda.txt'],
    ['/a/b/notes.md', 'plan', '/a/b/plan.md'],
    ['/a/b/notes.md', 'plan.playbook', '/a/b/plan.playbook.md'],
    ['/a/b/notes.txt', 'plan.playbook', '/a/b/plan.playbook'],
    ['/a/b/notes.md', 'plan.txt', '/a/b/plan.txt'],
    ['/a/b/notes.md', '  ', '/a/b/notes.md'],
    ['/a/b/Makefile', 'Rules', '/a/b/Rules'],
  ])('%s renamed to %j is %s', (path, name, target) => {
    expect(buildRenameTarget(path, name)).toBe(target);
  });
});

describe('buildVirtualSaveName', () => {
  it.each([
    ['', '.md', ''],
    ['Draft', '.md', 'Draft.md'],
    ['Draft.', '.md', 'Draft.md'],
    ['terms.playbook', '.md', 'terms.playbook.md'],
    ['table.csv', '.md', 'table.csv'],
    ['Notes', '.txt', 'Notes.txt'],
  ])('%j with %j gives %j', (name, extension, fileName) => {
    expect(buildVirtualSaveName(name, extension)).toBe(fileName);
  });
});

describe('saveDialogFiltersFor', () => {
  it.each([
    ['a.md', [['Markdown', ['md']], ['All Files', ['*']]]],
    ['a.markdown', [['Markdown', ['markdown']], ['All Files', ['*']]]],
    ['a.txt', [['TXT', ['txt']], ['All Files', ['*']]]],
    ['untitled', [['Markdown', ['md']], ['All Files', ['*']]]],
  ])('%s', (name, filters) => {
    expect(saveDialogFiltersFor(name)).toEqual(filters);
  });
});
