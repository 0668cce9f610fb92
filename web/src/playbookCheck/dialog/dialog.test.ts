import { describe, expect, it } from 'vitest';
import { createInspectionQueue, type InspectionState } from './inspectionQueue';
import { diagnosticText } from './inspection';
import { filePlaybooks, sharedFileNames, withLibrary, withSelection } from './playbookList';
import { wordDiff } from './wordDiff';

describe('the word diff', () => {
  it.each([
    ['a changed middle word', 'Either party may terminate', 'Either side may terminate', { before: 'Either ', removed: 'party ', added: 'side ', after: 'may terminate' }],
    ['words added at the end', 'Thirty days', 'Thirty days notice', { before: 'Thirty ', removed: 'days', added: 'days notice', after: '' }],
    ['the same text', 'same', 'same', { before: 'same', removed: '', added: '', after: '' }],
    ['all new', '', 'new text', { before: '', removed: '', added: 'new text', after: '' }],
  ])('%s', (_name, oldText, newText, expected) => {
    expect(wordDiff(oldText, newText)).toEqual(expected);
  });
});

describe('the playbook list', () => {
  const roots = [
    { root: '/w/legal', files: ['/w/legal/contracts/acme/nda.playbook.md', '/w/legal/nda.playbook.md', '/w/legal/contracts/a.playbook.md', '/w/legal/contracts/acme/contract.md', '/w/legal/.playbook.md'] },
    { root: '/w/other', files: ['/w/other/z.playbook.md', '/w/other/b/nda.playbook.md', '/w/legal/nda.playbook.md'] },
  ];

  it('puts the document neighbours first and tells same-named files apart by location', () => {
    const entries = filePlaybooks(roots, '/w/legal/contracts/acme/contract.md');
    expect(entries.map((entry) => entry.location)).toEqual(['legal/contracts/acme/nda.playbook.md', 'legal/contracts/a.playbook.md', 'legal/nda.playbook.md', 'other/b/nda.playbook.md', 'other/z.playbook.md']);
    expect([...sharedFileNames(entries)]).toEqual(['nda.playbook.md']);
  });

  it('appends the library without listed paths and shows an unlisted selection first', () => {
    const files = filePlaybooks(roots, null);
    const all = withLibrary(files, [
      { id: 'nda', name: 'NDA', path: '/lib/nda.playbook.md', builtin: true },
      { id: 'mine', name: 'Mine', path: '/lib/mine.playbook.md', builtin: false },
      { id: 'dup', name: 'Dup', path: '/w/other/z.playbook.md', builtin: false },
    ]);
    expect(all.slice(files.length).map((entry) => entry.location)).toEqual(['Document Templates/mine', 'Document Templates/nda']);
    expect(withSelection(all, '/x/kept/gone.playbook.md')[0]).toEqual({ path: '/x/kept/gone.playbook.md', fileName: 'gone.playbook.md', location: 'kept/gone.playbook.md' });
  });
});

describe('the inspection queue', () => {
  it('runs at most three at once, refreshes to the front and drops late answers', async () => {
    const pending = new Map<string, (value: string) => void>();
    const started: string[] = [];
    const states: [string, InspectionState<string>][] = [];
    const queue = createInspectionQueue(
      (path) => {
        started.push(path);
        return new Promise<string>((resolve) => pending.set(path, resolve));
      },
      (path, state) => states.push([path, state]),
      () => 'failed',
    );
    for (const path of ['a', 'b', 'c', 'd', 'e']) queue.request(path);
    queue.request('a');
    expect(started).toEqual(['a', 'b', 'c']);
    queue.request('e', true);
    pending.get('b')?.('B');
    await Promise.resolve();
    await Promise.resolve();
    await Promise.resolve();
    expect(started).toEqual(['a', 'b', 'c', 'e']);
    queue.request('c', true);
    pending.get('c')?.('stale');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(states.filter(([path, state]) => path === 'c' && state.status === 'ready')).toEqual([]);
    queue.reset();
    pending.get('a')?.('A');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(states.filter(([path]) => path === 'a').map(([, state]) => state.status)).toEqual(['loading']);
    expect(states).toContainEqual(['b', { status: 'ready', inspection: 'B' }]);
  });
});

describe('diagnostics', () => {
  it.each([
    [{ position_id: 'cap', kind: 'duplicate_field', field: 'preferred', line: 4 }, 'Line 4 · Liability · Preferred: Field given twice'],
    [{ position_id: 'gone', kind: 'invalid_value', field: null, line: null }, '#gone: Value not recognised'],
    [{ position_id: null, kind: 'missing_title', field: null, line: null }, 'The file has no "# Playbook:" title'],
  ])('%j', (diagnostic, expected) => {
    expect(diagnosticText(diagnostic, [{ id: 'cap', title: 'Liability' }])).toBe(expected);
  });
});
