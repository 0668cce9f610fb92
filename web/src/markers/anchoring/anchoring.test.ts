import { describe, expect, it } from 'vitest';
import type { MarkerTarget } from '../types';
import type { MarkerMessage } from '../message';
import { boundedDistance, fuzzyFind } from './fuzzy';
import { headingsOf, sectionAt, slugify, uniqueAnchor } from './headings';
import { createResolutionContext, normalizeText } from './normalize';
import { occurrenceAt, resolveTarget } from './resolveTarget';
import { snapResultTargets } from './snapResultTargets';
import { verifyQuote } from './verifyQuote';

const slice = (text: string, range: { from: number; to: number } | null) => (range === null ? null : text.slice(range.from, range.to));

describe('pattern targets', () => {
  const doc = 'The Tenant pays rent. the tenant also pays “late fees” — monthly.\nA  line\nbreak and tenant';

  it.each<[string, MarkerTarget, boolean, string | null]>([
    ['first exact match ignores case', { type: 'pattern', text: 'tenant' }, false, 'Tenant'],
    ['occurrence 2', { type: 'pattern', text: 'TENANT', occurrence: 2 }, false, 'tenant'],
    ['occurrence 0 counts as 1', { type: 'pattern', text: 'tenant', occurrence: 0 }, false, 'Tenant'],
    ['occurrence beyond the matches gives nothing, no looser search', { type: 'pattern', text: 'tenant', occurrence: 4 }, true, null],
    ['straight quotes match curly ones, covering them exactly', { type: 'pattern', text: '"late fees" - monthly' }, false, '“late fees” — monthly'],
    ['two spaces match a line break', { type: 'pattern', text: 'line  break' }, false, 'line\nbreak'],
    ['empty text', { type: 'pattern', text: '' }, true, null],
    ['blank text after normalising', { type: 'pattern', text: ' \u200b ' }, true, null],
  ])('%s', (_name, target, allowFuzzy, expected) => {
    expect(slice(doc, resolveTarget(target, doc, { allowFuzzy }))).toBe(expected);
  });

  it('matches overlapping occurrences', () => {
    expect(resolveTarget({ type: 'pattern', text: 'aa', occurrence: 2 }, 'aaa')).toEqual({ from: 1, to: 3 });
    expect(occurrenceAt('AA', 'aaaa', 2)).toBe(3);
  });

  it('normalises invisible characters, ellipses and white space runs with their source offsets', () => {
    const normalized = normalizeText('A\u00ad b\t\n c…');
    expect(normalized.text).toBe('a b c...');
    expect([...normalized.starts]).toEqual([0, 2, 3, 4, 7, 8, 8, 8]);
    expect([...normalized.ends]).toEqual([1, 3, 4, 7, 8, 9, 9, 9]);
    expect(slice('He said… yes', resolveTarget({ type: 'pattern', text: 'said... yes' }, 'He said… yes', { allowFuzzy: false }))).toBe('said… yes');
  });

  it('keeps offsets for characters whose lower case is longer', () => {
    const doc = 'İstanbul and Paris';
    expect(slice(doc, resolveTarget({ type: 'pattern', text: 'paris' }, doc))).toBe('Paris');
  });

  it.each([
    ['20 characters with two wrong letters', 'so the quick brown fox jumps', 'thx quick brown fxx ', 'the quick brown fox '],
    ['11 characters with one edit, compared at every place', 'prefix abcdefghijk suffix', 'abcdefghiXk', 'abcdefghijk'],
    ['11 characters with two edits is too far', 'prefix abcdefghijk suffix', 'abcdefgXiXk', null],
    ['30 characters with three edits', `${'z'.repeat(50)}Lorem ipsum dolor sit amet, co${'z'.repeat(50)}`, 'Lorem ipsXm dolXr sit amet, Xo', 'Lorem ipsum dolor sit amet, co'],
  ])('fuzzy: %s', (_name, doc, pattern, expected) => {
    const target: MarkerTarget = { type: 'pattern', text: pattern };
    expect(slice(doc, resolveTarget(target, doc, { allowFuzzy: true }))).toBe(expected);
    expect(resolveTarget(target, doc, { allowFuzzy: false })).toBeNull();
  });

  it('fuzzy search takes the first place of the smallest distance', () => {
    expect(fuzzyFind('abcdefghijkl', 'abcdefghijkX abcdefghijkl')).toEqual({ from: 13, to: 25 });
    expect(fuzzyFind('abcdefghijkl', 'abcdefghijkX abcdefghijkY')).toEqual({ from: 0, to: 12 });
    expect(fuzzyFind('abc', 'ab')).toBeNull();
  });

  it('the banded distance agrees with the full one within the bound', () => {
    const full = (a: string, b: string) => {
      const rows = Array.from({ length: a.length + 1 }, (_, i) => Array.from({ length: b.length + 1 }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)));
      for (let i = 1; i <= a.length; i += 1)
        for (let j = 1; j <= b.length; j += 1)
          (rows[i] as number[])[j] = Math.min((rows[i - 1] as number[])[j]! + 1, (rows[i] as number[])[j - 1]! + 1, (rows[i - 1] as number[])[j - 1]! + (a[i - 1] === b[j - 1] ? 0 : 1));
      return (rows[a.length] as number[])[b.length] as number;
    };
    let seed = 7;
    const random = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
    for (let round = 0; round < 300; round += 1) {
      const length = 1 + Math.floor(random() * 30);
      const a = Array.from({ length }, () => 'abc'[Math.floor(random() * 3)]).join('');
      const b = Array.from({ length }, () => 'abc'[Math.floor(random() * 3)]).join('');
      const bound = Math.floor(random() * 5);
      const rows: [Int32Array, Int32Array] = [new Int32Array(length + 1), new Int32Array(length + 1)];
      expect(boundedDistance(a, `x${b}`, 1, bound, rows)).toBe(Math.min(full(a, b), bound + 1));
    }
  });
});

describe('headings, lines and ranges', () => {
  const doc = '# Title\nintro\n## Fees\nfee text\n### Late\nlate text\n## Term\nterm text';

  it.each<[string, MarkerTarget, string | null]>([
    ['heading ends before the next one of the same level', { type: 'heading', text: ' fees ' }, '## Fees\nfee text\n### Late\nlate text'],
    ['heading runs to the end', { type: 'heading', text: 'Term' }, '## Term\nterm text'],
    ['top heading runs to the end', { type: 'heading', text: 'title' }, doc],
    ['unknown heading', { type: 'heading', text: 'Venue' }, null],
    ['lines 5–3 become line 5', { type: 'lines', from: 5, to: 3 }, '### Late'],
    ['lines beyond the end become the last line', { type: 'lines', from: 40, to: 50 }, 'term text'],
    ['lines 1–2', { type: 'lines', from: 1, to: 2 }, '# Title\nintro'],
    ['a valid range', { type: 'range', from: 2, to: 7 }, 'Title'],
    ['a range past the end', { type: 'range', from: 2, to: doc.length + 1 }, null],
    ['an empty range', { type: 'range', from: 3, to: 3 }, null],
    ['a negative range', { type: 'range', from: -1, to: 3 }, null],
    ['a document target', { type: 'document', label: 'Term' }, null],
  ])('%s', (_name, target, expected) => {
    expect(slice(doc, resolveTarget(target, doc))).toBe(expected);
  });

  it('lines of an empty text resolve to nothing', () => {
    expect(resolveTarget({ type: 'lines', from: 1, to: 1 }, '')).toBeNull();
  });

  it('lists headings outside fences with unique anchors and finds the section of a place', () => {
    const text = '# Intro\n```\n# not a heading\n~~~\n# still code\n```\n   ## Intro ##\n#no\n## !!!\r\n~~~\n# code\n~~~\n# **Last**';
    const headings = headingsOf(text);
    expect(headings.map(({ title, anchor }) => [title, anchor])).toEqual([
      ['Intro', 'intro'],
      ['Intro', 'intro-1'],
      ['!!!', 'section'],
      ['Last', 'last'],
    ]);
    expect(headings[1]?.offset).toBe(text.indexOf('   ## Intro'));
    expect(sectionAt(headings, text.indexOf('#no'))).toEqual({ title: 'Intro', anchor: 'intro-1' });
    expect(sectionAt(headings, 0)).toEqual({ title: 'Intro', anchor: 'intro' });
    expect(sectionAt(headingsOf('text\n# H'), 1)).toBeNull();
    const used = new Set<string>();
    expect(['Intro', 'Intro', 'Intro 1', '???'].map((title) => uniqueAnchor(title, used))).toEqual(['intro', 'intro-1', 'intro-1-1', 'section']);
    expect(slugify('Über  Größe')).toBe('über--größe');
  });
});

describe('quote verification', () => {
  const doc = '# Term\nThe agreement lasts for two full years from signing. Either party may end it early.\n# Law\nThe laws of Ruritania govern this agreement.';
  const context = createResolutionContext(doc);

  it.each<[string, string, string | null]>([
    ['a short quote without ellipsis', 'two full years', 'two full years'],
    ['pieces in order give the longest piece', 'The agreement lasts for two … Either party may end it early', 'Either party may end it early'],
    ['pieces out of order', 'Either party may end it early... The agreement lasts for two', null],
    ['a piece shorter than 15 characters', 'The agreement lasts for two ... end it early', null],
    ['a piece not in the text', 'The agreement lasts for two ... nobody may end it early', null],
    ['only an ellipsis', ' … ', null],
    ['curly quotes in the text', 'Ruritania govern', 'Ruritania govern'],
  ])('%s', (_name, quote, expected) => {
    expect(verifyQuote(quote, context)?.text ?? null).toBe(expected);
  });

  it('gives the occurrence of the found text and nothing for an empty document', () => {
    expect(verifyQuote('agreement', context)).toEqual({ text: 'agreement', occurrence: 1, from: doc.indexOf('agreement'), to: doc.indexOf('agreement') + 9 });
    expect(verifyQuote('anything', createResolutionContext(''))).toBeNull();
  });

  it('finds a later occurrence when an earlier one precedes the previous piece', () => {
    const text = 'second piece is here first piece is here and second piece is here';
    const found = verifyQuote('first piece is here ... second piece is here', createResolutionContext(text));
    expect(found).toMatchObject({ text: 'second piece is here', occurrence: 2, from: text.lastIndexOf('second') });
  });
});

describe('snapping result quotes', () => {
  const doc = '# Fees\nThe tenant pays “late fees” of 5%.\n# Term\nLate fees apply monthly.';

  it('verifies playbook evidence and records its section', () => {
    const evidence = (id: string, quote: string) => ({ id, verdict: 'deviation' as const, quote, reason: 'r', target: { text: quote }, verified: false, section: null });
    const message: MarkerMessage = {
      id: 'm1',
      messageType: 'playbook_result',
      playbookResult: {
        playbook: { name: 'P', file_name: 'p', path: '/p', hash: 'h', header: { agreement_type: null, our_side: null, governing_law: null } },
        documentHash: 'd',
        complete: true,
        dropped: 0,
        positions: [{ id: 'a', title: 'A', required: true, priority: 'high', preferred: '', acceptable: [], unacceptable: null, outcome: 'evidence', coverage: 'full', findingId: 'pos_a', evidence: [evidence('ev_0', 'late fees apply'), evidence('ev_1', 'nowhere')] }],
      },
    };
    const snapped = snapResultTargets(message, doc);
    expect(snapped.playbookResult?.positions[0]?.evidence.map(({ target, verified, section }) => ({ target, verified, section }))).toEqual([
      { target: { text: 'Late fees apply', occurrence: 1 }, verified: true, section: { title: 'Term', anchor: 'term' } },
      { target: { text: 'nowhere' }, verified: false, section: null },
    ]);
    expect(snapResultTargets(message, '')).toBe(message);
  });

  it('replaces issue and annotation quotes by the exact text and its occurrence', () => {
    const issue = (pattern: string) => ({ id: pattern, description: 'd', severity: 'warning' as const, target: { type: 'pattern' as const, pattern, match_all: false } });
    const message: MarkerMessage = {
      id: 'm2',
      messageType: 'traffic_light_result',
      trafficLightResult: { status: 'red', reason: '', issues: [issue('"late fees"'), issue('late fees apply'), issue('The tenant'), issue('absent text here')] },
    };
    const issues = snapResultTargets(message, doc).trafficLightResult?.issues ?? [];
    expect(issues.map((item) => item.target)).toEqual([
      { type: 'pattern', pattern: '“late fees”', match_all: false, occurrence: 1 },
      { type: 'pattern', pattern: 'Late fees apply', match_all: false, occurrence: 1 },
      message.trafficLightResult?.issues[2]?.target,
      message.trafficLightResult?.issues[3]?.target,
    ]);
    expect(issues[2]?.target).toBe(message.trafficLightResult?.issues[2]?.target);
    const annotations: MarkerMessage = {
      id: 'm3',
      messageType: 'annotations_result',
      annotationsResult: { summary: '', annotations: [{ id: 'a', type: 'highlight', color: '#3b82f6', note: '', target: { type: 'pattern', pattern: 'tenant pais', match_all: false } }] },
    };
    expect(snapResultTargets(annotations, doc).annotationsResult?.annotations[0]?.target).toEqual({ type: 'pattern', pattern: 'tenant pays', match_all: false, occurrence: 1 });
  });
});
