import { describe, expect, it } from 'vitest';
import { answerPath, completeTypedPath, listingPrefix, pathInFolder, splitTypedPath, visibleEntries } from './pathDialogRules';

const entries = [
  { name: 'Notes', folder: true },
  { name: 'notebook', folder: true },
  { name: '.config', folder: true },
  { name: 'plan.md', folder: false },
  { name: 'photo.png', folder: false },
];

describe('the path dialog rules', () => {
  it.each([
    ['/home/u/No', { folder: '/home/u', prefix: 'No' }],
    ['/home/u/', { folder: '/home/u', prefix: '' }],
    ['/et', { folder: '/', prefix: 'et' }],
    ['relative', { folder: '', prefix: 'relative' }],
  ])('splits %j', (typed, split) => {
    expect(splitTypedPath(typed)).toEqual(split);
  });

  it('shows folders always, files by kind and filter, hidden names only when asked for', () => {
    const names = (kind: 'open' | 'save' | 'folder', prefix: string, extensions: string[] = []) =>
      visibleEntries(entries, kind, prefix, extensions.length === 0 ? [] : [{ name: 'Docs', extensions }]).map((entry) => entry.name);
    expect(names('folder', '')).toEqual(['Notes', 'notebook']);
    expect(names('open', '', ['md'])).toEqual(['Notes', 'notebook', 'plan.md']);
    expect(names('save', 'p')).toEqual(['plan.md', 'photo.png']);
    expect(names('folder', '.')).toEqual(['.config']);
  });

  it('Tab completes one match in full and several to their shared start', () => {
    const folders = entries.slice(0, 2);
    expect(completeTypedPath('/home/u/note', [folders[1]!])).toBe('/home/u/notebook/');
    expect(completeTypedPath('/home/u/n', folders)).toBe('/home/u/note');
    expect(completeTypedPath('/home/u/x', [])).toBe('/home/u/x');
    expect(completeTypedPath('/p', [{ name: 'plan.md', folder: false }])).toBe('/plan.md');
  });

  it('answers without a trailing slash', () => {
    expect(answerPath(' /home/u/Notes/ ')).toBe('/home/u/Notes');
    expect(answerPath('/')).toBe('/');
  });
});

describe('moving between folders and narrowing the listing', () => {
  it.each([
    ['save', '/home/u', '/home/u/docs/report.md', '/home/u/report.md'],
    ['save', '/', '/home/report.md', '/report.md'],
    ['open', '/home/u', '/home/u/docs/re', '/home/u/'],
    ['folder', '/home/u/', '/home/u/docs/', '/home/u/'],
  ] as const)('a %s dialog moved to %s from %s types %s', (kind, folder, typed, expected) => {
    expect(pathInFolder(kind, folder, typed)).toBe(expected);
  });

  it.each([
    ['save', '/w/report.md', false, ''],
    ['save', '/w/rep', true, 'rep'],
    ['open', '/w/rep', false, 'rep'],
  ] as const)('a %s dialog with %s (typed: %s) narrows the listing to %j', (kind, typed, nameTyped, prefix) => {
    expect(listingPrefix(kind, typed, nameTyped)).toBe(prefix);
  });
});
