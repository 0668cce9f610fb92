import { describe, expect, it, vi } from 'vitest';
import { installFakeBackend } from '../ipc/testing';
import { mapColumns, normaliseHeader, unfilledNotice, unfilledPlaceholders, readTableFile, seriesRows, tableFromCsvText, unusedHeaders, rowsWithEmptyCells, withoutAccents, TABLE_NOT_UTF8, TABLE_TOO_LARGE, TABLE_UNREADABLE, TABLE_EMPTY, TABLE_NO_HEADERS, MAX_TABLE_BYTES, type Table } from './table';
import {
  defaultOutput,
  emptyConfirmTitle,
  outputError,
  planLine,
  plannedNames,
  seriesButtonLabel,
  seriesDefaultName,
  seriesResultText,
  singleButtonLabel,
  titleForFileName,
  withFormatExtension,
  FILLED_NAME_DISALLOWED,
  NAME_DISALLOWED,
  NAME_EMPTY,
  NO_FOLDER,
  OUTSIDE_WORKSPACE,
} from './outputNames';
import { failureMessage } from './generate';
import { usePlaceholdersStore } from './placeholdersStore';

const encode = (text: string) => new TextEncoder().encode(text);

describe('a table from CSV text', () => {
  const plain = 'Client name;Amount\nAcme;10\nBeta;20\n';
  it.each<[string, string, Table]>([
    ['semicolons', plain, { headers: ['Client name', 'Amount'], rows: [['Acme', '10'], ['Beta', '20']] }],
    ['a byte-order mark and CR LF read like the plain file', `\uFEFF${plain.replace(/\n/g, '\r\n')}`, { headers: ['Client name', 'Amount'], rows: [['Acme', '10'], ['Beta', '20']] }],
    ['a quoted field keeps its semicolon', 'A;B\n"x;y";2\n"p;q";3', { headers: ['A', 'B'], rows: [['x;y', '2'], ['p;q', '3']] }],
    ['commas with a quoted line break', 'A,B\n"one\ntwo",2', { headers: ['A', 'B'], rows: [['one\ntwo', '2']] }],
    ['tabs', 'A\tB\n1\t2', { headers: ['A', 'B'], rows: [['1', '2']] }],
    ['pipes', 'A|B|C\n1|2|3', { headers: ['A', 'B', 'C'], rows: [['1', '2', '3']] }],
    ['headers trimmed, cells untrimmed, blank rows dropped', ' A , B \n x ,y\n , \n\nz,w', { headers: ['A', 'B'], rows: [[' x ', 'y'], ['z', 'w']] }],
    ['headers only', 'A,B\n', { headers: ['A', 'B'], rows: [] }],
  ])('%s', (_, text, expected) => {
    expect(tableFromCsvText(text)).toEqual(expected);
  });

  it.each([
    ['   \n\n', TABLE_EMPTY],
    ['\uFEFF', TABLE_EMPTY],
    [' , \n1,2', TABLE_NO_HEADERS],
    ['A,B\n\uFFFD,1', TABLE_NOT_UTF8],
  ])('refuses %j', (text, error) => {
    expect(tableFromCsvText(text)).toEqual({ error });
  });
});

describe('reading a table file', () => {
  it('decodes strict UTF-8 and names the file by its last segment only', async () => {
    expect(await readTableFile('/w/dir\\x/a\\b.csv', async () => encode('A\nł'))).toEqual({ path: '/w/dir\\x/a\\b.csv', name: 'a\\b.csv', text: 'A\nł' });
  });

  it.each<[string, () => Promise<Uint8Array>, string]>([
    ['a read failure', () => Promise.reject(new Error('EACCES')), TABLE_UNREADABLE],
    ['Latin-1 bytes', async () => new Uint8Array([0x41, 0x0a, 0xe9]), TABLE_NOT_UTF8],
    ['a file over 10 MiB', async () => new Uint8Array(MAX_TABLE_BYTES + 1), TABLE_TOO_LARGE],
  ])('refuses %s', async (_, read, error) => {
    expect(await readTableFile('/w/t.csv', read)).toEqual({ error });
  });

  it('keeps a byte-order mark for the table reader to drop', async () => {
    const file = await readTableFile('/w/t.csv', async () => new Uint8Array([0xef, 0xbb, 0xbf, 0x41]));
    expect(file).toMatchObject({ text: '\uFEFFA' });
    expect(tableFromCsvText((file as { text: string }).text)).toEqual({ headers: ['A'], rows: [] });
  });
});

describe('header mapping', () => {
  it.each([
    ['Client name', 'CLIENT_NAME'],
    ['  start-date ', 'START_DATE'],
    ['Amount (€)', 'AMOUNT'],
    ['a -- b', 'A_B'],
    ['__x__', 'X'],
    ['Miasto łódź', 'MIASTO_ŁÓDŹ'],
    ['', ''],
  ])('normalises %j as %j', (header, expected) => {
    expect(normaliseHeader(header)).toBe(expected);
  });

  it.each([
    ['ŁÓDŹ', 'LODZ'],
    ['ØRE', 'ORE'],
    ['ĐAK', 'DAK'],
    ['Crème brûlée', 'Creme brulee'],
  ])('removes the accents of %j', (text, expected) => {
    expect(withoutAccents(text)).toBe(expected);
  });

  it('maps exactly first, then without accents, the first matching column winning', () => {
    const headers = ['Client name', 'Miasto', 'miasto łódź', 'MIASTO_LODZ', 'Client-Name', 'Notes'];
    expect(mapColumns(['CLIENT_NAME', 'MIASTO_LODZ', 'MIASTO', 'MISSING'], headers)).toEqual({ CLIENT_NAME: 0, MIASTO_LODZ: 3, MIASTO: 1, MISSING: null });
    expect(mapColumns(['MIASTO_LODZ'], ['miasto łódź', 'x'])).toEqual({ MIASTO_LODZ: 0 });
    expect(mapColumns(['MIASTO_ŁÓDŹ'], ['Miasto Lodz'])).toEqual({ 'MIASTO_ŁÓDŹ': 0 });
  });

  it('gives each row its trimmed cells, leaving blank cells and unmapped placeholders out', () => {
    const table: Table = { headers: ['Client', 'Amount', 'Extra', ''], rows: [[' Acme ', '10', 'x', 'y'], ['Beta', ' ', 'z', '']] };
    const mapping = { CLIENT: 0, AMOUNT: 1, NOTE: null };
    expect(seriesRows(table, ['NOTE', 'CLIENT', 'AMOUNT'], mapping)).toEqual({ rows: [{ CLIENT: 'Acme', AMOUNT: '10' }, { CLIENT: 'Beta' }], firstMapped: 'CLIENT' });
    expect(unusedHeaders(table.headers, mapping)).toEqual(['Extra']);
    expect(rowsWithEmptyCells(table, mapping)).toBe(1);
  });

  it.each([
    [{ NAME: 0, DATE_SIGNED: 1 }, null],
    [{ NAME: 0, DATE_SIGNED: null }, 'The table does not fill DATE_SIGNED: it stays a placeholder in every file.'],
    [{ NAME: null }, 'The table does not fill NAME, DATE_SIGNED: they stay placeholders in every file.'],
  ])('names the placeholders a mapping %j leaves unfilled', (mapping, notice) => {
    expect(unfilledNotice(unfilledPlaceholders(['NAME', 'DATE_SIGNED'], mapping))).toBe(notice);
  });

  it('gives no rows without a table, with no rows, or with more than 500', () => {
    const rows = (count: number): Table => ({ headers: ['A'], rows: Array.from({ length: count }, (_, index) => [String(index)]) });
    expect(seriesRows(null, ['A'], { A: 0 })).toBeNull();
    expect(seriesRows(rows(0), ['A'], { A: 0 })).toBeNull();
    expect(seriesRows(rows(501), ['A'], { A: 0 })).toBeNull();
    expect(seriesRows(rows(500), ['A'], { A: 0 })?.rows).toHaveLength(500);
  });
});

describe('output names', () => {
  it.each<[string | null, string | null, { filename: string; directory: string | null }]>([
    [null, null, { filename: 'filled.md', directory: null }],
    ['virtual://draft-1', 'Offer: A/B "v2"?', { filename: 'Offer A B v2 — filled.md', directory: null }],
    ['virtual://draft-2', ' a  * b ', { filename: 'a b — filled.md', directory: null }],
    ['virtual://draft-3', '<>', { filename: 'Untitled — filled.md', directory: null }],
    ['/w/docs/Offer.md', null, { filename: 'Offer — filled.md', directory: '/w/docs' }],
    ['/w/Rules.playbook.md', null, { filename: 'Rules — filled.playbook.md', directory: '/w' }],
    ['/w/a\\b.md', null, { filename: 'a\\b — filled.md', directory: '/w' }],
    ['/W/Case.MD', null, { filename: 'Case — filled.MD', directory: '/W' }],
  ])('defaults for %j (title %j)', (path, title, expected) => {
    expect(defaultOutput(path, title)).toEqual(expected);
  });

  it.each<[string, 'md' | 'pdf' | 'html', boolean, string]>([
    ['Offer — filled.md', 'pdf', false, 'Offer — filled.pdf'],
    ['Offer — filled.pdf', 'html', false, 'Offer — filled.html'],
    ['Offer — filled.HTML', 'md', false, 'Offer — filled.md'],
    ['Rules — filled.playbook.md', 'pdf', true, 'Rules — filled.pdf'],
    ['Rules — filled.pdf', 'md', true, 'Rules — filled.playbook.md'],
    ['notes.txt', 'pdf', false, 'notes.txt.pdf'],
    ['report.markdown', 'md', false, 'report.markdown.md'],
  ])('switches %j to %s', (name, format, playbook, expected) => {
    expect(withFormatExtension(name, format, playbook)).toBe(expected);
  });

  it.each([
    ['Offer — filled.md', 'CLIENT', 'Offer — filled - {{CLIENT}}.md'],
    ['Rules — filled.playbook.md', 'X', 'Rules — filled - {{X}}.playbook.md'],
    ['plain', 'X', 'plain - {{X}}'],
    ['a.md', null, 'a.md'],
  ])('names a series from %j and %j', (name, placeholder, expected) => {
    expect(seriesDefaultName(name, placeholder)).toBe(expected);
  });

  it.each<[string, string, string, boolean, string | null]>([
    ['', 'x', '/w', false, NAME_EMPTY],
    ['{{A}}.md', '  ', '/w', false, NAME_EMPTY],
    ['{{A}}.md', 'a/b.md', '/w', false, FILLED_NAME_DISALLOWED],
    ['a:b.md', 'a:b.md', '/w', true, NAME_DISALLOWED],
    ['{{A}}.md', 'a|b.md', '/w', true, null],
    ['a\\b.md', 'a\\b.md', '/w', false, FILLED_NAME_DISALLOWED],
    ['a.md', 'a.md', ' ', false, NO_FOLDER],
    ['a.md', 'a.md', '/w', false, null],
  ])('checks %j filled %j in %j (series %s)', (typed, filled, folder, series, expected) => {
    expect(outputError(typed, filled, folder, series)).toBe(expected);
  });

  it('says what the buttons do', () => {
    expect([seriesButtonLabel(0, false), seriesButtonLabel(1, false), seriesButtonLabel(1, true), seriesButtonLabel(3, true)]).toEqual([
      'Generate files',
      'Generate 1 file',
      'Generate 1 file and its Markdown copy',
      'Generate 3 files and their Markdown copies',
    ]);
    expect([singleButtonLabel('md', true), singleButtonLabel('pdf', false), singleButtonLabel('html', true)]).toEqual(['Generate file', 'Generate PDF', 'Generate HTML and Markdown']);
    expect([emptyConfirmTitle(1), emptyConfirmTitle(2)]).toEqual(['1 placeholder is empty', '2 placeholders are empty']);
  });

  it('writes the plan line with renamed and skipped rows and the first five names', () => {
    const plan = ['a', 'a (2)', 'b', 'c', 'd', 'e', ''].map((filename, index) => ({ filename, renamed: index === 1, error: index === 6 ? 'File name cannot be empty' : null }));
    const usable = plan.map((entry) => entry.error === null);
    expect(planLine(plan, usable)).toBe('6 files, 1 renamed because the name was taken, 1 row skipped: no usable file name.');
    expect(plannedNames(plan, usable)).toBe('a, a (2), b, c, d, …');
    expect(planLine(plan.slice(0, 1), [true])).toBe('1 file.');
  });

  it('reports a series', () => {
    expect(seriesResultText({ created: [{ filename: 'a.pdf', createdPath: '/w/a.pdf' }], failed: [], stopped: false })).toEqual(['Created 1 file.']);
    expect(seriesResultText({ created: [], failed: [{ filename: 'b.pdf', error: 'PDF generation failed: x' }], stopped: true })).toEqual([
      'Created 0 files. 1 could not be created: Stopped before the end of the table.',
      'b.pdf: PDF generation failed: x',
    ]);
  });

  it('turns a write-guard refusal into the outside-workspace sentence', () => {
    expect(failureMessage(new Error('Refusing to write to a path outside the workspace: /tmp/x'), 'Failed')).toBe(OUTSIDE_WORKSPACE);
    expect(failureMessage(new Error('A file with that name already exists: /w/a.md'), 'Failed')).toBe('A file with that name already exists: /w/a.md');
    expect(failureMessage(new Error(''), 'Failed to generate file')).toBe('Failed to generate file');
    expect(titleForFileName('a\\b')).toBe('a b');
  });
});

describe('placeholdersStore', () => {
  it('keeps only the newest extraction and forgets a template source on close', async () => {
    let release: (value: unknown) => void = () => undefined;
    const slow = new Promise((resolve) => (release = resolve));
    let call = 0;
    installFakeBackend({
      extract_placeholders: async () => {
        call += 1;
        if (call === 1) return slow;
        return [{ name: 'NEW', placeholderType: 'date', occurrences: [{}, {}] }];
      },
    });
    const store = usePlaceholdersStore.getState();
    store.openModal('doc_a', '{{OLD}}');
    store.openModal('template:t1', '{{NEW:date}}', { text: '{{NEW:date}}', label: 'T', defaultFilename: 't.md', defaultDirectory: null, output: 'md' });
    await vi.waitFor(() => expect(usePlaceholdersStore.getState().modal.isExtracting).toBe(false));
    release([{ name: 'OLD', placeholderType: 'text', occurrences: [] }]);
    await slow;
    await new Promise((resolve) => setTimeout(resolve, 0));
    const state = usePlaceholdersStore.getState();
    expect(state.extractedByDocument['doc_a']).toBeUndefined();
    expect(state.extractedByDocument['template:t1']?.placeholders).toEqual([{ name: 'NEW', placeholderType: 'date', occurrences: [{}, {}] }]);
    state.closeModal();
    expect(usePlaceholdersStore.getState().extractedByDocument['template:t1']).toBeUndefined();
    expect(usePlaceholdersStore.getState().modal.isOpen).toBe(false);
  });

  it('keeps the extraction of an open dialog when the text it was opened on is reported changed, and drops it once closed', async () => {
    installFakeBackend({ extract_placeholders: () => [{ name: 'CITY', placeholderType: 'text', occurrences: [{}] }] });
    const store = usePlaceholdersStore.getState();
    store.openModal('doc_b', '{{CITY}}');
    await vi.waitFor(() => expect(usePlaceholdersStore.getState().modal.isExtracting).toBe(false));
    usePlaceholdersStore.getState().invalidate('doc_b');
    expect(usePlaceholdersStore.getState().extractedByDocument['doc_b']?.placeholders).toHaveLength(1);
    usePlaceholdersStore.getState().closeModal();
    usePlaceholdersStore.getState().invalidate('doc_b');
    expect(usePlaceholdersStore.getState().extractedByDocument['doc_b']).toBeUndefined();
  });
});
