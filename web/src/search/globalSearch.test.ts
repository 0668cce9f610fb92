// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { fileNameMatches, markOccurrences, plainExcerpt, readStoredSemantic, semanticTooltip, SEMANTIC_STORAGE_KEY, withoutNoteExtension } from './globalSearchRules';
import { useGlobalSearchStore } from './globalSearchStore';

const INITIAL = useGlobalSearchStore.getState();

beforeEach(() => {
  localStorage.clear();
  useGlobalSearchStore.setState({ ...INITIAL, semantic: false, indexingEnabled: false, results: [], searching: false, error: null, status: null, lastQuery: '' });
});
afterEach(() => setIpcClient(null));

/** A promise and the function that settles it, for answers that arrive when the test says so. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

const line = (filePath: string, lineNumber: number, lineContent: string) => ({ filePath, fileName: filePath.split('/').pop(), lineNumber, lineContent });

describe('the search store', () => {
  it('keeps only the newest answer when two searches end in reverse order', async () => {
    const answers: Record<string, ReturnType<typeof deferred<unknown>>> = { first: deferred(), second: deferred() };
    const fake = installFakeBackend({ search_workspace_files: (args) => answers[(args as { query: string }).query]!.promise });
    const store = useGlobalSearchStore.getState();
    const first = store.search('first');
    const second = store.search('second');
    answers.second!.resolve([line('/ws/b.md', 2, 'the second')]);
    await second;
    answers.first!.resolve([line('/ws/a.md', 1, 'the first')]);
    await first;
    const state = useGlobalSearchStore.getState();
    expect(state.results).toMatchObject([{ kind: 'text', filePath: '/ws/b.md', lineNumber: 2 }]);
    expect(state.searching).toBe(false);
    expect(state.status).toBe('ok');
    expect(fake.calls.map((call) => call.args)).toEqual([
      { query: 'first', limit: 30 },
      { query: 'second', limit: 30 },
    ]);
  });

  it('sends nothing for a short semantic query, and a semantic answer keeps its status', async () => {
    const fake = installFakeBackend({ search_chunks: () => ({ results: [], status: 'service_unavailable' }) });
    useGlobalSearchStore.getState().setIndexingEnabled(true);
    expect(useGlobalSearchStore.getState().semantic).toBe(true); // nothing stored: semantic
    await useGlobalSearchStore.getState().search('  abcd ');
    expect(fake.calls).toEqual([]);
    await useGlobalSearchStore.getState().search('contracts');
    expect(fake.calls.map((call) => [call.command, call.args])).toEqual([['search_chunks', { query: 'contracts', limit: 30 }]]);
    expect(useGlobalSearchStore.getState().status).toBe('service_unavailable');
  });

  it('a failure leaves no hits and its message; toggling runs the last query in the other mode and stores the choice', async () => {
    installFakeBackend({
      search_workspace_files: () => {
        throw new Error('The workspace could not be searched.');
      },
      search_chunks: () => ({ results: [{ documentId: 'doc_1', chunkId: 7, filePath: '/ws/a.md', documentTitle: 'a.md', sectionPath: 'Terms > Fees', content: 'Fees are due', startOffset: 10, endOffset: 22 }], status: 'ok' }),
    });
    localStorage.setItem(SEMANTIC_STORAGE_KEY, 'false');
    useGlobalSearchStore.getState().setIndexingEnabled(true);
    expect(useGlobalSearchStore.getState().semantic).toBe(false);
    await useGlobalSearchStore.getState().search('fees due');
    expect(useGlobalSearchStore.getState()).toMatchObject({ results: [], error: 'The workspace could not be searched.', status: null });

    useGlobalSearchStore.getState().toggleSemantic();
    expect(localStorage.getItem(SEMANTIC_STORAGE_KEY)).toBe('true');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(useGlobalSearchStore.getState()).toMatchObject({ semantic: true, error: null, status: 'ok', results: [{ kind: 'semantic', chunkId: '7', startOffset: 10, endOffset: 22 }] });
  });

  it('an answer that ends in an error record, as one that failed after its first bytes, shows that error and no hits', async () => {
    const answers: Record<string, unknown[]> = {
      failed: [line('/ws/a.md', 1, 'the first'), { error: 'Input/output error (os error 5)' }],
      // A note whose line is the text of such a record is still a hit.
      fine: [line('/ws/a.md', 1, '{"error":"no"}'), { ...line('/ws/b.md', 2, 'x'), error: 'a hit with a field of that name' }],
    };
    installFakeBackend({ search_workspace_files: (args) => answers[(args as { query: string }).query] });
    await useGlobalSearchStore.getState().search('failed');
    expect(useGlobalSearchStore.getState()).toMatchObject({ results: [], error: 'Input/output error (os error 5)', status: null });
    await useGlobalSearchStore.getState().search('fine');
    expect(useGlobalSearchStore.getState()).toMatchObject({ error: null, status: 'ok' });
    expect(useGlobalSearchStore.getState().results).toHaveLength(2);
  });

  it('follows the indexing setting: off forces text, on brings the stored choice back unless a query was searched', async () => {
    installFakeBackend({ search_workspace_files: () => [] });
    const store = () => useGlobalSearchStore.getState();
    store().setIndexingEnabled(true);
    expect(store().semantic).toBe(true);
    store().toggleSemantic(); // text, stored
    store().toggleSemantic(); // semantic, stored
    store().setIndexingEnabled(false);
    expect(store().semantic).toBe(false);
    store().toggleSemantic(); // refused while indexing is off
    expect(store().semantic).toBe(false);
    await store().search('rent');
    store().setIndexingEnabled(true);
    expect(store().semantic).toBe(false);
    store().clear();
    store().setIndexingEnabled(false);
    store().setIndexingEnabled(true);
    expect(store().semantic).toBe(true);
  });
});

describe('the search rules', () => {
  it.each([
    ['Rent and RENT and rent', 'rent', [['Rent', true], [' and ', false], ['RENT', true], [' and ', false], ['rent', true]]],
    ['a.b or a+b', 'a.b', [['a.b', true], [' or a+b', false]]],
    ['Straße STRASSE', 'straße', [['Straße', true], [' STRASSE', false]]],
    ['Ελλάδα ελλάδα', 'ΕΛΛΆΔΑ', [['Ελλάδα', true], [' ', false], ['ελλάδα', true]]],
    ['nothing here', 'rent', [['nothing here', false]]],
  ])('marks %j for %j', (text, query, parts) => {
    expect(markOccurrences(text, query).map((part) => [part.text, part.marked])).toEqual(parts);
  });

  it.each([
    ['## Fees\n> quoted\n- item\n1. first', 'Fees quoted item first'],
    ['See ![a chart](c.png) and [the terms](t.md#x).', 'See a chart and the terms.'],
    ['**bold** and `code`\n\n\tspaced   out', 'bold and code spaced out'],
  ])('makes plain text of %j', (content, plain) => {
    expect(plainExcerpt(content)).toBe(plain);
  });

  it('cuts an excerpt at 240 characters and names the file without its note extension', () => {
    expect(Array.from(plainExcerpt('é'.repeat(300)))).toHaveLength(240);
    expect(['a.md', 'b.MARKDOWN', 'c.txt', 'd.csv', 'e.pdf', 'f.md.bak'].map(withoutNoteExtension)).toEqual(['a', 'b', 'c', 'd', 'e.pdf', 'f.md.bak']);
    expect(semanticTooltip({ documentTitle: 'Lease.md', sectionPath: 'Terms > Fees' })).toBe('Lease.md › Terms › Fees');
    expect(semanticTooltip({ documentTitle: 'Lease.md', sectionPath: null })).toBe('Lease.md');
  });

  it('matches file names case-insensitively, scanned files first, then open files not among them', () => {
    const scanned = [{ path: '/ws/Lease.md', modifiedAt: '2026-01-02' }, { path: '/ws/notes/other.md' }, { path: '/ws/leases/x.md' }];
    const open = ['/elsewhere/old-lease.txt', '/ws/Lease.md', 'virtual://lease'];
    expect(fileNameMatches(scanned, open, ' LEASE ').map((file) => file.path)).toEqual(['/ws/Lease.md', '/elsewhere/old-lease.txt']);
    expect(fileNameMatches(scanned, open, '  ')).toEqual([]);
  });

  it('reads the stored mode: absent or anything but "false" is semantic', () => {
    expect(readStoredSemantic({ getItem: () => null })).toBe(true);
    expect(readStoredSemantic({ getItem: () => 'false' })).toBe(false);
    expect(readStoredSemantic({ getItem: () => 'true' })).toBe(true);
    expect(readStoredSemantic({ getItem: () => { throw new Error('denied'); } })).toBe(true);
  });
});
